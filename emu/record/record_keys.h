/*
 * The record's layout: its schema number and every key it has, one
 * constant each, for the writer and the readers alike; a misspelt key does
 * not compile.
 */
#ifndef RECORD_KEYS_H
#define RECORD_KEYS_H

namespace verify {

/* The record's layout; a reader checks it before anything else. */
constexpr int record_schema = 1;

namespace key {

/* A key of the record's JSON objects. */
struct Key {
	const char *name;
};

/* A key as a JSON string, so that {key::name, value} makes a member. */
template <class Json> void to_json(Json &j, Key k)
{
	j = k.name;
}

/* the whole record */
constexpr Key schema{"schema"}, tool{"tool"}, program{"program"}, program_bytes{"program_bytes"},
    workdir{"workdir"}, page{"page"}, verdict{"verdict"}, exit_code{"exit_code"},
    seconds{"seconds"}, cases{"cases"};

/* a case (beside verdict and seconds) */
constexpr Key name{"name"}, emulator{"emulator"}, setting{"setting"}, pc{"pc"}, dos{"dos"},
    stdout_{"stdout"}, counter0{"counter0"}, dir{"dir"}, ran{"ran"}, exit_status{"exit_status"},
    lines{"lines"}, lines_left_out{"lines_left_out"}, output_bytes{"output_bytes"},
    output_hex{"output_hex"}, status{"status"}, figures{"figures"}, faults{"faults"}, wav{"wav"},
    attempts{"attempts"}, marks{"marks"}, events{"events"}, events_left_out{"events_left_out"},
    polls{"polls"};

/* a figure */
constexpr Key figure{"key"}, value{"value"}, unit{"unit"};

/* a fault (beside us) */
constexpr Key code{"code"}, text{"text"};

/* an attempt (beside seconds) */
constexpr Key outcome{"outcome"}, reason{"reason"};

/* the marks of a case */
constexpr Key start_us{"start_us"}, tone_on_us{"tone_on_us"}, report_end_us{"report_end_us"},
    tone_off_us{"tone_off_us"}, exit_us{"exit_us"};

/* an event (beside value and text) */
constexpr Key us{"us"}, us_end{"us_end"}, kind{"kind"}, ah{"ah"}, bytes{"bytes"},
    bytes_hex{"bytes_hex"}, port{"port"}, write{"write"}, meaning{"meaning"};

/* the polls of a case */
constexpr Key count{"count"}, first_us{"first_us"}, last_us{"last_us"},
    longest_gap_us{"longest_gap_us"}, bucket_us{"bucket_us"}, buckets{"buckets"};

} // namespace key

} // namespace verify

#endif
