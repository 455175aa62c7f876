// TICKS: prints the BIOS's count of timer ticks since midnight (about 18.2 a second) as
// "ticks N", so that a batch file can time the programs that it runs between two TICKS.
#include <stdint.h>
#include <stdio.h>

int main() {
    uint16_t high;
    uint16_t low;
    uint16_t function = 0x0000;  // interrupt 1Ah function 00h: the count in CX:DX
    asm volatile("int $0x1a" : "+a"(function), "=c"(high), "=d"(low) : : "cc");
    printf("ticks %lu\n", (unsigned long)((uint32_t(high) << 16) | low));
    return 0;
}
