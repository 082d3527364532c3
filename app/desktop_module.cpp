#include "app/desktop_module.h"

#include <dlfcn.h>

#include <string>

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

// The loader's reason for the last failure, copied: the loader frees its text at its next call.
std::string LoaderReason() {
  const char* why = dlerror();
  return why ? why : "the loader gave no reason";
}

Result<DesktopFactory*> Open(const std::filesystem::path& file) {
  if (file.empty())
    return Failure(std::string("the executable's own path cannot be read, so its ") +
                   kDesktopModuleName + " cannot be found");
  // dlopen looks a name without a folder up in the library search path: only an absolute path
  // is taken as it is.
  if (!file.is_absolute()) return Failure("it is not named by an absolute path");
  // RTLD_NOW binds every symbol at once, so that a module that does not fit this executable
  // fails here, not mid-run.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return Failure(LoaderReason());
  auto entry = reinterpret_cast<DesktopEntryPoint>(dlsym(handle, kDesktopEntryPoint));
  if (!entry) {
    std::string why = LoaderReason();
    dlclose(handle);
    return Failure(std::string("it has no entry point ") + kDesktopEntryPoint + " (" + why + ")");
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
