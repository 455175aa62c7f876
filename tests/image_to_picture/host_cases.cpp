// The host's checksums of the cases, one line each: the number, the checksum in hex, the name.
#include <stdio.h>

#include "tests/image_to_picture/cases.hpp"

int main() {
    for (int k = 0; k < case_count(); ++k) printf("%d %08x %s\n", k, case_result(k), case_name(k));
    return 0;
}
