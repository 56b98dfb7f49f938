/* The full record of a verification, as JSON for programs and the page. */
#ifndef VERIFY_RECORD_H
#define VERIFY_RECORD_H

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "record_keys.h"
#include "verify.h"

namespace verify {

nlohmann::ordered_json record_json(const Record &record);

/* Written whole or not at all: a temporary file renamed over FILE. */
bool write_record(const Record &record, const std::filesystem::path &file, std::string &error);

} // namespace verify

#endif
