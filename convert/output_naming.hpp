// What rleconv writes OUT as: the formats that --to names and OUT's extension chooses.
#pragma once

#include <string>

enum class out_kind { png, pbm, pgm, ppm, stream };

// The name "-" stands for standard input as IN and for standard output as OUT.
bool is_standard_stream(const char* name);

// The extension of a file name, without its dot; empty when there is none.
std::string extension_of(const char* name);

// What OUT is written as: --to's format (`to`, or null when not given), or the one that OUT's
// extension names; a picture stream under any other name, standard output included. An image
// extension of a format that rleconv does not write is a mistake: false, with the message in
// `problem`.
bool choose_output_format(const char* to, const char* out, out_kind& kind, std::string& problem);
