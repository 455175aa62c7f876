"""The start of RLEGRAB.COM and RLESHOW.COM on a processor older than the 386: up to the
processor test (the label on_a_386 of runtime/dos/start.S) every instruction of the .COM file is
one that an 8086 runs, the DOS 1 refusal included, so that an 8086, 8088 or 286 gets the
message "This program needs a 386 or later." instead of a 32-bit instruction. DOSBox always
emulates a 386 or later, so the bytes are disassembled here as 8086 code instead."""

import re
import subprocess
import unittest

import dosbox

# Prefixes that the 8086 knows: segment overrides ES, CS, SS, DS, then LOCK, REPNE, REP.
PREFIXES_8086 = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}
# First bytes of what came with the 80186 and later: the two-byte opcodes (0Fh), PUSHA, POPA,
# BOUND, ARPL, the FS and GS overrides, the operand and address size prefixes, PUSH and IMUL
# with an immediate, INS and OUTS, shifts by an immediate count, ENTER and LEAVE.
LATER = {0x0F, *range(0x60, 0x70), 0xC0, 0xC1, 0xC8, 0xC9}


def symbol(program, name):
    """The address of a symbol of the program's link, from its ELF file."""
    elf = dosbox.find_program(program).with_suffix(".elf")
    listing = subprocess.run(["nm", str(elf)], check=True, capture_output=True, text=True).stdout
    found = re.search(rf"^([0-9a-f]+) \w {re.escape(name)}$", listing, re.M)
    if not found:
        raise AssertionError(f"{name} is not a symbol of {elf}")
    return int(found.group(1), 16)


def instructions(program, start, stop):
    """(address, bytes, text) of each instruction of the .COM file from start to stop, as an
    8086 sees them."""
    com = dosbox.find_program(program)
    listing = subprocess.run(
        ["objdump", "-D", "-b", "binary", "-m", "i8086", "--adjust-vma=0x100",
         f"--start-address={start:#x}", f"--stop-address={stop:#x}", str(com)],
        check=True, capture_output=True, text=True).stdout
    found = []
    for line in listing.splitlines():
        parts = re.match(r"\s*([0-9a-f]+):\t([0-9a-f ]+)\t?(.*)", line)
        if parts:
            found.append((int(parts.group(1), 16), bytes.fromhex(parts.group(2)), parts.group(3)))
    return found


def later_than_8086(code):
    """Why the bytes of one instruction are not 8086 code, or None when they are."""
    at = 0
    while at < len(code) and code[at] in PREFIXES_8086:
        at += 1
    if at == len(code):
        return "nothing but prefixes"
    if code[at] in LATER:
        return f"{code[at]:02x}h is not an 8086 opcode"
    return None


class StartUp(unittest.TestCase):
    def test_the_code_up_to_the_processor_test_is_8086_code(self):
        for program in ("RLEGRAB", "RLESHOW"):
            with self.subTest(program=program):
                start, checked = symbol(program, "_start"), symbol(program, "on_a_386")
                self.assertEqual(start, 0x100)
                found = instructions(program, start, checked + 64)
                before = [item for item in found if item[0] < checked]
                self.assertEqual(sum(len(code) for _, code, _ in before), checked - start,
                                 "the disassembly does not reach the processor test whole")
                for address, code, text in before:
                    self.assertNotIn("(bad)", text, f"{address:#x}")
                    self.assertIsNone(later_than_8086(code), f"{address:#x}: {code.hex(' ')} {text}")
                # What follows the test may be 386 code, and the check tells it.
                after = [later_than_8086(code) for address, code, _ in found if address >= checked]
                self.assertTrue(any(after), "no 386 instruction found after the processor test")


if __name__ == "__main__":
    unittest.main()
