// The table of images and options that the host and WebAssembly builds of image_to_picture/
// must agree on: each case's name and the checksum of what it gives.
#pragma once

#include <stdint.h>

extern "C" {
int case_count();
const char* case_name(int k);
uint32_t case_result(int k);
}
