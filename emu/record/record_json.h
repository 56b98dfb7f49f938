/*
 * A case's parts as the record's JSON, and the check a reader makes before
 * it reads one.
 */
#ifndef RECORD_RECORD_JSON_H
#define RECORD_RECORD_JSON_H

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "case_result.h"
#include "record_keys.h"

namespace verify {

/* Bytes as upper-case hex digits, two a byte. */
std::string hex_bytes(const std::string &bytes);

/* A whole number as a JSON integer (a count, a mode), others as they are. */
nlohmann::ordered_json json_number(double v);

nlohmann::ordered_json fault_json(const Fault &f);
nlohmann::ordered_json figure_json(const Figure &f);
nlohmann::ordered_json attempt_json(const Attempt &a);
/* A DOS call's bytes are kept up to `budget` (what the case's record has
 * left of them; less afterwards) and at most most_write_bytes. */
constexpr size_t most_write_bytes = 512;
nlohmann::ordered_json event_json(const Event &e, size_t &budget);
/* traced: the run has a port trace, and so a start to mark */
nlohmann::ordered_json marks_json(const Marks &m, bool traced);
nlohmann::ordered_json polls_json(const Polls &p);

/* Whether j is a record a reader of this schema can take: an object with
 * this "schema" and a list of one "cases" or more; else why not, in words. */
bool is_record(const nlohmann::json &j, std::string &why);

} // namespace verify

#endif
