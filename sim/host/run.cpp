/*
 * The host build's runs: the program and the runtime compiled for the
 * host, their bottom layer bound to one simulated PC for the run.
 */
#include "../../runtime/rt.h"
#include "current.h"

namespace sim {

namespace {

Pc *bound;

/* Ties the bottom layer to one PC for as long as it lives. */
class Binding
{
public:
	explicit Binding(Pc *pc) : previous_(bound)
	{
		bound = pc;
	}
	~Binding()
	{
		bound = previous_;
	}
	Binding(const Binding &) = delete;
	Binding &operator=(const Binding &) = delete;

private:
	Pc *previous_;
};

} // namespace

Pc *current()
{
	return bound;
}

Outcome Pc::run()
{
	Binding binding(this);
	Outcome outcome;

	try {
		outcome.exit_status = rt::run();
		dos_exit();
	} catch (const EndedByCtrlC &ended) {
		if (ended.handler_set)
			rt::on_break(); /* the program's INT 23h handler */
		outcome.exit_status = -1;
		outcome.ended_by_ctrl_c = true;
	}
	return outcome;
}

void Pc::call(const std::function<void()> &fn)
{
	Binding binding(this);

	fn();
}

} // namespace sim
