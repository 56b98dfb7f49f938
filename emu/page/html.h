/* Small pieces of HTML and SVG text, and the record's fields read safely. */
#ifndef PAGE_HTML_H
#define PAGE_HTML_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace page {

/* Text for HTML or SVG: markup characters escaped, CR, LF and TAB shown
 * as \r, \n and \t, other control characters as U+FFFD. */
std::string esc(const std::string &text);

/* v with a fixed count of decimals. */
std::string num(double v, int decimals);

/* A field of a JSON object, or def when it is missing or of another type. */
std::string str(const nlohmann::json &j, const char *key, const std::string &def = "");
int64_t integer(const nlohmann::json &j, const char *key, int64_t def = -1);
double real(const nlohmann::json &j, const char *key, double def = 0);
const nlohmann::json &list(const nlohmann::json &j, const char *key);

} // namespace page

#endif
