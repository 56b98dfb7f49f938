/*
 * The record's own vocabulary: each fault code's key, words and timing,
 * event kinds and verdicts by name, and the check a reader makes first.
 */
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "record_json.h"

namespace {

using verify::FaultCode;

std::vector<FaultCode> all_codes()
{
	std::vector<FaultCode> codes;
	codes.reserve((size_t)FaultCode::end_of_codes);
	for (int i = 0; i < (int)FaultCode::end_of_codes; i++)
		codes.push_back((FaultCode)i);
	return codes;
}

TEST(FaultCode, EachHasItsOwnKeyAndWordsAndIsFoundByItsKey)
{
	std::set<std::string> keys, words;
	for (FaultCode c : all_codes()) {
		const std::string name = verify::fault_key(c);
		SCOPED_TRACE(name);
		EXPECT_FALSE(name.empty());
		EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"),
			  std::string::npos);
		EXPECT_TRUE(keys.insert(name).second) << "a key twice";
		EXPECT_TRUE(words.insert(verify::fault_words(c)).second) << "words twice";
		EXPECT_EQ(verify::fault_from_key(name), c);
	}
	for (const char *k : {"", "Wait", "wait ", "no_such_code"})
		EXPECT_EQ(verify::fault_from_key(k), std::nullopt) << k;
}

/* a stalled host can make a run slow or its tone long, never wrong in kind */
TEST(FaultCode, OnlyTheWaitTheToneAndTheRunLengthAreOfTiming)
{
	std::set<FaultCode> timing;
	for (FaultCode c : all_codes())
		if (verify::is_timing(c))
			timing.insert(c);
	EXPECT_EQ(timing, (std::set<FaultCode>{FaultCode::wait, FaultCode::tone_length,
					       FaultCode::tone, FaultCode::run_length}));
}

TEST(RecordNames, EachFigureHasItsOwnKeyAndIsFoundByIt)
{
	std::set<std::string> keys;
	for (int i = 0; i < (int)verify::Fig::end_of_figs; i++) {
		const verify::Fig f = (verify::Fig)i;
		const std::string name = verify::fig_key(f);
		EXPECT_FALSE(name.empty()) << i;
		EXPECT_TRUE(keys.insert(name).second) << name << " twice";
		EXPECT_EQ(verify::fig_from_key(name), f) << name;
	}
	EXPECT_EQ(verify::fig_from_key("wait"), std::nullopt);
}

TEST(RecordNames, EventKindsAndVerdictsRoundTrip)
{
	for (verify::EventKind k :
	     {verify::EventKind::port, verify::EventKind::dos, verify::EventKind::mark})
		EXPECT_EQ(verify::event_kind_from_name(verify::event_kind_name(k)), k);
	for (verify::Verdict v :
	     {verify::Verdict::holds, verify::Verdict::fails, verify::Verdict::could_not_judge})
		EXPECT_EQ(verify::verdict_from_name(verify::verdict_name(v)), v);
	EXPECT_EQ(verify::event_kind_from_name("Port"), std::nullopt);
	EXPECT_EQ(verify::verdict_from_name("ok"), std::nullopt);
}

TEST(IsRecord, TakesOnlyThisSchemaWithCases)
{
	const struct {
		const char *json;
		bool taken;
		const char *why;
	} records[] = {
	    {R"({"schema":1,"cases":[{}]})", true, ""},
	    {R"({})", false, "no \"schema\""},
	    {R"([])", false, "not a JSON object"},
	    {R"("schema")", false, "not a JSON object"},
	    {R"({"schema":2,"cases":[{}]})", false, "schema 2;"},
	    {R"({"schema":0,"cases":[{}]})", false, "schema 0;"},
	    {R"({"schema":1.5,"cases":[{}]})", false, "schema 1.5;"},
	    {R"({"schema":"1","cases":[{}]})", false, "schema \"1\""},
	    {R"({"schema":1})", false, "no list of \"cases\""},
	    {R"({"schema":1,"cases":{}})", false, "no list of \"cases\""},
	    {R"({"schema":1,"cases":[]})", false, "no cases"},
	};
	for (const auto &r : records) {
		std::string why;
		EXPECT_EQ(verify::is_record(nlohmann::json::parse(r.json), why), r.taken) << r.json;
		EXPECT_NE(why.find(r.why), std::string::npos) << r.json << ": " << why;
	}
}

TEST(RecordJson, AFaultsKeyAndItsAccessOnlyWhenItHasOne)
{
	EXPECT_EQ(verify::fault_json({FaultCode::port_b_value, "a byte", 1200}).dump(),
		  R"({"code":"port_b_value","text":"a byte","us":1200})");
	EXPECT_EQ(verify::fault_json({FaultCode::exit_status, "status 3"}).dump(),
		  R"({"code":"exit_status","text":"status 3"})");
}

} // namespace
