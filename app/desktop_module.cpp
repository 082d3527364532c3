#include "app/desktop_module.h"

#include <dlfcn.h>

#include "platform/log/log.h"

namespace mt {

std::filesystem::path ExecutableFile() {
  std::error_code error;
  std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : file;
}

namespace {

// Beside the executable (a build folder), else where an installed copy keeps it
// (PREFIX/lib/mirotale for PREFIX/bin/mirotale): the first that exists.
std::filesystem::path ModuleOfExecutable() {
  std::filesystem::path executable = ExecutableFile();
  // Without its own path the executable cannot say where its module is: a relative name here
  // would be looked up in the working folder, which is not ours to trust.
  if (executable.empty()) return {};
  std::filesystem::path beside = executable.parent_path() / kDesktopModuleName;
  std::filesystem::path installed =
      (executable.parent_path() / MIROTALE_INSTALLED_MODULE_DIR / kDesktopModuleName)
          .lexically_normal();
  std::error_code error;
  if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error))
    return installed;
  return beside;
}

Result<DesktopFactory*> Open(const std::filesystem::path& file) {
  if (file.empty())
    return Failure(std::string("the executable's own path cannot be read, so its ") +
                   kDesktopModuleName + " cannot be found");
  // An absolute path: dlopen takes it as it is, without a search. RTLD_NOW binds every symbol
  // at once, so that a module that does not fit this executable fails here, not mid-run.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return Failure(why ? why : "the loader gave no reason");
  }
  auto entry = reinterpret_cast<DesktopEntryPoint>(dlsym(handle, kDesktopEntryPoint));
  if (!entry) {
    const char* why = dlerror();
    dlclose(handle);
    return Failure(std::string("it has no entry point ") + kDesktopEntryPoint + " (" +
                   (why ? why : "no reason given") + ")");
  }
  DesktopFactory* factory = entry(kDesktopInterfaceVersion);
  if (!factory) {
    dlclose(handle);
    return Failure("it was built for another version of the executable");
  }
  return factory;
}

}  // namespace

DesktopModule::DesktopModule() : file_(ModuleOfExecutable()) {}

DesktopModule::DesktopModule(std::filesystem::path file) : file_(std::move(file)) {}

Result<DesktopFactory*> DesktopModule::Factory() {
  if (!loaded_) {
    Result<DesktopFactory*> factory = Open(file_);
    if (!factory) {
      factory = Failure("the desktop module '" + file_.string() +
                        "' cannot be loaded: " + factory.error());
      Log::Error(factory.error());
    }
    loaded_ = std::move(factory);
  }
  return *loaded_;
}

DesktopSource DesktopModule::Source() {
  return [this] { return Factory(); };
}

}  // namespace mt
