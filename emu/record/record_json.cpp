/*
 * Turns the parts of a case's result into ordered JSON objects, whose members keep the order they
 * are written in here, and checks parsed JSON before a reader relies on it. The builders take
 * their key names from record_keys.h. They hold no state between calls; event_json alone changes
 * an argument, the byte budget its caller carries from event to event.
 */
#include "record_json.h"

#include <algorithm>
#include <cmath>

#include "cp866.h"

namespace verify {

using json = nlohmann::ordered_json;

std::string hex_bytes(const std::string &bytes)
{
	static const char digits[] = "0123456789ABCDEF";
	std::string h;

	// The loop variable is unsigned so that bytes from 0x80 up index the table correctly: 0xE1
	// gives digits[14] and digits[1], "E1".
	for (unsigned char b : bytes) {
		h += digits[b >> 4];
		h += digits[b & 15];
	}
	return h;
}

json json_number(double v)
{
	// Below 9e15, just under 2^53, a double holds whole numbers exactly, so the cast loses
	// nothing: 3.0 becomes 3, 2.5 stays as it is. isfinite comes first because casting NaN or an
	// infinity to an integer is undefined.
	if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 9e15)
		return (int64_t)v;
	return v;
}

json fault_json(const Fault &f)
{
	json j = {{key::code, fault_key(f.code)}, {key::text, f.text}};
	// A negative time means none is known; the key is then left out, so a reader must cope without
	// it.
	if (f.us >= 0)
		j[key::us.name] = f.us;
	return j;
}

json figure_json(const Figure &f)
{
	return {{key::figure, fig_key(f.fig)},
		{key::value, json_number(f.value)},
		{key::unit, fig_unit(f.fig)}};
}

json attempt_json(const Attempt &a)
{
	return {{key::seconds, a.seconds},
		{key::outcome, verdict_name(a.verdict)},
		{key::reason, a.reason}};
}

json event_json(const Event &e, size_t &budget)
{
	json j = {{key::us, e.us}};
	switch (e.kind) {
	case EventKind::dos: {
		j[key::us_end.name] = e.us_end;
		j[key::kind.name] = event_kind_name(e.kind);
		j[key::ah.name] = e.ah;
		// With 300 bytes of budget left, a 400-byte write keeps its first 300 and later events
		// keep none.
		const std::string kept = e.bytes.substr(0, std::min(most_write_bytes, budget));
		budget -= kept.size();
		// The full length, not the kept one: a reader sees a cut when bytes_hex has fewer than two
		// digits for each byte counted here.
		j[key::bytes.name] = e.bytes.size();
		j[key::bytes_hex.name] = hex_bytes(kept);
		j[key::text.name] = emu::cp866_to_utf8(kept, true);
		break;
	}
	case EventKind::port:
		j[key::kind.name] = event_kind_name(e.kind);
		j[key::port.name] = e.port;
		j[key::value.name] = e.value;
		j[key::write.name] = e.write;
		break;
	case EventKind::mark:
		j[key::kind.name] = event_kind_name(e.kind);
		break;
	}
	j[key::meaning.name] = e.meaning;
	return j;
}

json marks_json(const Marks &m, bool traced)
{
	return {{key::start_us, traced ? m.start_us : -1},
		{key::tone_on_us, m.tone_on_us},
		{key::report_end_us, m.report_end_us},
		{key::tone_off_us, m.tone_off_us},
		{key::exit_us, m.exit_us}};
}

json polls_json(const Polls &p)
{
	return {{key::count, p.count},	       {key::first_us, p.first_us},
		{key::last_us, p.last_us},     {key::longest_gap_us, p.longest_gap_us},
		{key::bucket_us, p.bucket_us}, {key::buckets, p.buckets}};
}

bool is_record(const nlohmann::json &j, std::string &why)
{
	if (!j.is_object()) {
		why = "not a verifier's record (not a JSON object)";
		return false;
	}
	auto schema = j.find(key::schema.name);
	if (schema == j.end()) {
		why = "not a verifier's record (no \"schema\")";
		return false;
	}
	// The type test must come first, since get throws on a string; a schema written as 1.0 is
	// refused too, being no JSON integer.
	if (!schema->is_number_integer() || schema->get<int64_t>() != record_schema) {
		why = "a record of schema " + schema->dump() + "; this reader takes schema " +
		      std::to_string(record_schema);
		return false;
	}
	auto cases = j.find(key::cases.name);
	if (cases == j.end() || !cases->is_array()) {
		why = "not a verifier's record (no list of \"cases\")";
		return false;
	}
	if (cases->empty()) {
		why = "a record of no cases";
		return false;
	}
	return true;
}

} // namespace verify
