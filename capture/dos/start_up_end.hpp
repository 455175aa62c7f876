// The end of RLEGRAB's start-up, just before the EXEC of the nested shell: from then on the
// capture buffer that lies over the start-up holds the text of the captures, empty before the
// first, and nothing of the start-up may run (start_up_end.cpp; GRABTRAP.COM, a test build, has
// tests/dos/fixtures/start_up_trap.S instead, which fills the start-up so that a call into it
// fails loudly).
#pragma once

extern "C" void end_start_up();
