/*
 * Gives the consent enums fixed texts; the sandbox stores a status under its name and finds it
 * again by comparing names, so renaming one makes a state file holding the old name count as
 * damaged.
 */
#include "platform/ads/consent/consent.h"

namespace mt {

const char* ConsentStatusName(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::Unknown:
      return "Unknown";
    case ConsentStatus::NotRequired:
      return "NotRequired";
    case ConsentStatus::Required:
      return "Required";
    case ConsentStatus::Obtained:
      return "Obtained";
  }
  return "Unknown";
}

const char* ConsentGeographyName(ConsentGeography geography) {
  switch (geography) {
    case ConsentGeography::None:
      return "none";
    case ConsentGeography::EuropeanEconomicArea:
      return "eea";
    case ConsentGeography::OutsideEuropeanEconomicArea:
      return "not-eea";
  }
  return "none";
}

}  // namespace mt
