// The command tail of a program that another starts with DOS EXEC (exec_program.hpp): a count,
// the arguments apart by blanks, and a carriage return, as a command interpreter builds it.
#pragma once

#include <stdint.h>

// The room for a tail: its count, 126 characters and the carriage return.
constexpr int command_tail_size = 128;

// Builds the tail of these arguments in tail; false when they do not fit in 126 characters.
bool build_command_tail(int count, char** arguments, uint8_t (&tail)[command_tail_size]);
