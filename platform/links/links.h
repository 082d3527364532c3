// Opening a link with the system (a store page, a privacy page).
//
// Links::Open() accepts http and https links only; anything else is refused with a warning.
// Every request is recorded in the run trace as kind "link" (url, opened). The backend that
// hands a link to the system is the current engine's (EngineSettings::backends.links): none by
// default (headless runs and tests: the link is only recorded), the desktop's on the desktop.
#pragma once

#include <string>

#include "platform/engine/services.h"

namespace mt {

class LinkBackend : public Backend {
 public:
  // Hands the link to the system; false with an error text when it could not.
  virtual bool OpenLink(const std::string& url, std::string* error) = 0;
};

class Links {
 public:
  // True when the link was handed to the system.
  static bool Open(const std::string& url);
  // True for "http://..." and "https://..." links (scheme in any case) with no control
  // characters or spaces.
  static bool IsWebLink(const std::string& url);
};

}  // namespace mt
