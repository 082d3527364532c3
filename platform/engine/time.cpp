/*
 * Turns clock readings into local dates and back. A LocalDateTime is counted in seconds from
 * 1970-01-01T00:00 by its own fields, with no time zone applied, and for valid dates FromSeconds
 * undoes ToSeconds. LocalClock is an offset added to a RealClock: Set and Move change only the
 * offset, and time goes on at the real clock's pace.
 */
#include "platform/engine/time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace mt {
namespace {

int64_t MonotonicNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t SystemLocalSeconds() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // localtime_r has already applied the zone, and std::tm counts years from 1900 and months from
  // 0.
  LocalDateTime when{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec};
  return when.ToSeconds();
}

}  // namespace

MonotonicClock::MonotonicClock() : startNanos_(MonotonicNanos()) {}

double MonotonicClock::Now() const {
  return (MonotonicNanos() - startNanos_) * 1e-9;
}

int64_t LocalDateTime::ToSeconds() const {
  using namespace std::chrono;
  sys_days days{year_month_day{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                               std::chrono::day{unsigned(day)}}};
  return int64_t(days.time_since_epoch().count()) * 86400 + hour * 3600 + minute * 60 + second;
}

LocalDateTime LocalDateTime::FromSeconds(int64_t seconds) {
  using namespace std::chrono;
  // Rounds down before 1970 too, so rest stays within 0 to 86399: -1 gives day -1 and rest 86399,
  // which is 1969-12-31T23:59:59. Plain division would give day 0 and a negative rest.
  int64_t dayCount = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  int64_t rest = seconds - dayCount * 86400;
  year_month_day date{sys_days{days{dayCount}}};
  return {int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())),
          int(rest / 3600), int(rest % 3600 / 60),       int(rest % 60)};
}

std::optional<LocalDateTime> LocalDateTime::Parse(std::string_view text) {
  LocalDateTime when;
  int consumed = 0;
  std::string copy(text);
  int fields = std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &when.year, &when.month,
                           &when.day, &when.hour, &when.minute, &consumed);
  if (fields != 5) return std::nullopt;
  // Seconds may be left out, but anything after the minutes must be exactly a seconds field; a
  // trailing letter fails.
  if (consumed < int(copy.size())) {
    int more = 0;
    if (std::sscanf(copy.c_str() + consumed, ":%2d%n", &when.second, &more) != 1 ||
        consumed + more != int(copy.size()))
      return std::nullopt;
  }
  using namespace std::chrono;
  // The scan only limits widths, so ranges are checked here: 2023-02-29 and 24:00 are refused.
  year_month_day date{std::chrono::year{when.year}, std::chrono::month{unsigned(when.month)},
                      std::chrono::day{unsigned(when.day)}};
  if (!date.ok() || when.hour > 23 || when.minute > 59 || when.second > 59 || when.hour < 0 ||
      when.minute < 0 || when.second < 0)
    return std::nullopt;
  return when;
}

std::string LocalDateTime::ToString() const {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return text;
}

LocalClock::LocalClock(const RealClock& real)
    : real_(real), offsetSeconds_(double(SystemLocalSeconds()) - real.Now()) {}

int64_t LocalClock::NowSeconds() const {
  return int64_t(offsetSeconds_ + real_.Now());
}
LocalDateTime LocalClock::Now() const {
  return LocalDateTime::FromSeconds(NowSeconds());
}
void LocalClock::Set(const LocalDateTime& when) {
  // Makes offset plus real time equal the target now: with real_ at 100 and a target of 5000 the
  // offset is 4900, and ten seconds later the clock reads 5010.
  offsetSeconds_ = double(when.ToSeconds()) - real_.Now();
}
void LocalClock::Move(int64_t seconds) {
  offsetSeconds_ += double(seconds);
}

std::optional<int64_t> ParseClockMove(std::string_view text) {
  // The shortest move is a sign, one digit and a unit letter.
  if (text.size() < 3 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  int64_t amount = 0;
  for (char c : text.substr(1, text.size() - 2)) {
    // Testing amount before it grows caps it at 10,000,000,009, so even the product with 86400
    // fits int64_t.
    if (c < '0' || c > '9' || amount > 1'000'000'000) return std::nullopt;
    amount = amount * 10 + (c - '0');
  }
  int64_t unit = 0;
  switch (text.back()) {
    case 's':
      unit = 1;
      break;
    case 'm':
      unit = 60;
      break;
    case 'h':
      unit = 3600;
      break;
    case 'd':
      unit = 86400;
      break;
    default:
      return std::nullopt;
  }
  // "-2h" gives -1 * 2 * 3600 = -7200.
  return (text[0] == '-' ? -1 : 1) * amount * unit;
}

}  // namespace mt
