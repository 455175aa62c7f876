#include "display/picture_source.hpp"

#include "runtime/dos/dos_call.hpp"

// DOS opens a device by its name (NUL, CON, PRN, AUX, COM1, and so on, with any extension and
// in any folder) as it opens a file; IOCTL function 4400h tells them apart by bit 7 of DX. DOS
// refuses to open a directory.
bool is_picture_source(FILE* stream) {
    dos_registers r = dos_call(dos::device_information, uint16_t(fileno(stream)));
    return !r.failed && (r.dx & 0x80) == 0;
}
