/* Small pieces of HTML and SVG text, and the record's fields read safely. */
#ifndef PAGE_HTML_H
#define PAGE_HTML_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "case_result.h"
#include "record_keys.h"

namespace page {

/* Text for HTML or SVG: markup characters escaped, control characters
 * shown as the report shows them (emu::escape_controls: \r, \x1B, ...). */
std::string esc(const std::string &text);

/* v with a fixed count of decimals. */
std::string num(double v, int decimals);

/* A field of a record's JSON object, or def when it is missing or of
 * another type; the keys are the record's own (record_keys.h). */
namespace key = verify::key;
using key::Key;
std::string str(const nlohmann::json &j, Key key, const std::string &def = "");
int64_t integer(const nlohmann::json &j, Key key, int64_t def = -1);
double real(const nlohmann::json &j, Key key, double def = 0);
bool flag(const nlohmann::json &j, Key key, bool def = false);
bool is_number(const nlohmann::json &j, Key key);
const nlohmann::json &list(const nlohmann::json &j, Key key);
/* null when missing */
const nlohmann::json &object(const nlohmann::json &j, Key key);
/* An event's kind; none for a kind the record's schema has not. */
std::optional<verify::EventKind> event_kind(const nlohmann::json &e);
/* The value of a case's figure; nullptr if it has none. */
const nlohmann::json *figure(const nlohmann::json &c, verify::Fig fig);
/* A fault's code; none for a code the record's schema has not. */
std::optional<verify::FaultCode> fault_code(const nlohmann::json &f);

} // namespace page

#endif
