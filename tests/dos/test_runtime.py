"""The DOS run time in DOSBox, through the RTTEST fixture: start-up, streams, files, exit."""

import unittest

import dosbox


def rttest(args, **options):
    return dosbox.run("RTTEST", args, **options)


def lines(result):
    return result.stdout.decode("latin-1").split("\r\n")


def arguments(result):
    """The argument list that RTTEST printed, the entry after the last one included."""
    out = lines(result)
    count = int(out[1].split()[1])
    return [line[1:-1] for line in out[2:3 + count]]


class StartUp(unittest.TestCase):
    def test_command_tail_is_split_at_blanks_and_tabs(self):
        cases = [
            # tail after the program name, the arguments after argv[0] and "args"
            ("args", []),
            ("args a", ["a"]),
            ("  args   a\t\tb \t c  ", ["a", "b", "c"]),
            ("args -x\t12abc -H", ["-x", "12abc", "-H"]),
        ]
        for tail, expected in cases:
            with self.subTest(tail=tail):
                result = rttest(tail)
                argv = arguments(result)
                self.assertTrue(argv[0].endswith("\\RTTEST.COM"), argv[0])
                self.assertEqual(argv[1:], ["args", *expected, ""])
                if "\t" in tail:  # the tab reached the program: the split, not the shell, ate it
                    self.assertIn(" 9", lines(result)[0])

    def test_arguments_past_the_thirtieth_are_dropped(self):
        words = [f"w{i}" for i in range(1, 36)]
        argv = arguments(rttest(["args", *words]))
        self.assertEqual(len(argv), 32)  # the name, 30 arguments, the empty entry
        self.assertEqual(argv[1:31], ["args", *words[:29]])
        self.assertEqual(argv[31], "")

    def test_on_dos_2_the_program_name_is_empty(self):
        argv = arguments(rttest(["args", "a"], before=["VER SET 2 0"]))
        self.assertEqual(argv, ["", "args", "a", ""])

    def test_dos_1_is_refused_with_a_message(self):
        result = rttest(["text"], before=["VER SET 1 0"])
        self.assertEqual(result.stdout, b"This program needs DOS 2.0 or later.\r\n")
        self.assertEqual(result.status, 0)

    def test_the_program_keeps_only_its_own_block(self):
        out = lines(rttest(["memory"]))[0].split()
        values = dict(zip(out[0::2], map(int, out[1::2])))
        self.assertEqual(values["kept"], values["expected"])
        self.assertLessEqual(values["kept"], 0x1000)  # one 64 KB segment at most
        # Everything above the block, less the arena header in front of it, is free.
        self.assertEqual(values["free"], values["top"] - values["psp"] - values["kept"] - 1)

    def test_the_heap_hands_out_what_it_has_and_then_null(self):
        self.assertEqual(lines(rttest(["malloc"]))[0], "taken 2000 of 2048, aligned 1, inside 1")


class Output(unittest.TestCase):
    def test_redirected_text_output_has_cr_lf_line_ends(self):
        result = rttest(["text"])
        self.assertEqual(result.stdout,
                         b"one\r\ntwo\r\nstr|-12345|0|65535|beef|z|%|%q|7\r\nthree\r\nfour\r\n5\r\n")

    def test_output_to_the_screen_shows_before_the_program_goes_on(self):
        # RTTEST reads the screen back right after writing "AB" without a line end.
        result = rttest(["console"], stdout=False)
        self.assertEqual(result.status, 0)
        self.assertEqual(result.files["CONSOLE.TXT"], b"AB")


class Files(unittest.TestCase):
    def test_binary_round_trip_of_every_byte_value(self):
        data = bytes(range(256)) * 3 + bytes(reversed(range(256))) * 3  # three buffers and more
        result = rttest(["copy", "IN.BIN", "OUT.BIN"], files={"IN.BIN": data})
        self.assertEqual(result.files["OUT.BIN"], data)
        self.assertEqual(lines(result)[:2], [f"copied {len(data)}, then -1 -1, eof 1 error 0",
                                             "fclose 0 0"])

    def test_an_empty_file_reads_as_end_at_once(self):
        result = rttest(["copy", "IN.BIN", "OUT.BIN"], files={"IN.BIN": b""})
        self.assertEqual(result.files["OUT.BIN"], b"")
        self.assertEqual(lines(result)[0], "copied 0, then -1 -1, eof 1 error 0")

    def test_fopen_modes_and_their_failures(self):
        # DOS 2 has no function to make a new file only: "wbx" goes another way there.
        for version in ("5 0", "2 0"):
            with self.subTest(version=version):
                self.check_opens(rttest(["open"], before=[f"VER SET {version}"],
                                        files={"EXISTING.BIN": b"ABCDEFGH"}))

    def check_opens(self, result):
        self.assertEqual(lines(result), [
            "missing rb: null",
            "missing rb+: null",
            "no such folder wb: null",
            "empty name rb: null",
            "empty name wb: null",
            "mode r: null",
            "mode w: null",
            "mode a: null",
            "existing rb+: open",
            "first byte 65",
            "fputs 0",
            "then 68",
            "fclose 0",
            "existing wbx: null",
            "new wbx: open",
            "MANY0.BIN: open",
            "MANY1.BIN: open",
            "MANY2.BIN: open",
            "MANY3.BIN: open",
            "MANY4.BIN: null",
            "remove 0, again -1",
            "",
        ])
        # Written over where the reader stood, nothing cut, nothing made by the refused modes.
        self.assertEqual(result.files["EXISTING.BIN"], b"AXYDEFGH")
        self.assertNotIn("NEW.BIN", result.files)
        self.assertNotIn("MANY0.BIN", result.files)
        self.assertEqual(result.files["MANY3.BIN"], b"")
        self.assertEqual(result.files["MADE.BIN"], b"made")

    def test_a_short_write_fails_the_stream(self):
        whole = rttest(["fill", "200"])
        self.assertEqual(lines(whole)[0], "first failed fputs -1, error 0, fclose 0")
        self.assertEqual(len(whole.files["FULL.BIN"]), 20000)
        # Past the limit DOS writes fewer bytes than asked, as on a full disk: the fputs that
        # meets it reports it, the stream keeps the error, and fclose reports it again.
        short = rttest(["fill", "200"], file_size_limit=10240)
        out = lines(short)[0]
        failed_at = int(out.split(",")[0].split()[-1])
        self.assertTrue(0 < failed_at < 200, out)
        self.assertTrue(out.endswith(", error 1, fclose -1"), out)
        self.assertLessEqual(len(short.files["FULL.BIN"]), 10240)

    def test_wb_cuts_an_existing_file(self):
        result = rttest(["copy", "IN.BIN", "OUT.BIN"],
                        files={"IN.BIN": b"new", "OUT.BIN": b"a much longer old content"})
        self.assertEqual(result.files["OUT.BIN"], b"new")


class Input(unittest.TestCase):
    def test_standard_input_is_read_as_text(self):
        cases = [
            # bytes of the redirected file, the characters that getchar returns
            (b"ab\r\ncd\r\n", "97 98 10 99 100 10"),
            (b"a\rb\nc\r\r\n", "97 13 98 10 99 13 10"),
            (b"x\r\n\x1ay\r\n", "120 10"),
            (b"\x1a", ""),
            (b"", ""),
            (b"end\r", "101 110 100 13"),
        ]
        for given, expected in cases:
            with self.subTest(given=given):
                out = lines(rttest(["input"], stdin=given))[0]
                # then two reads past the end, both at the end too
                self.assertEqual(out, (expected + " " if expected else "") + "| -1 -1")


class Exit(unittest.TestCase):
    def test_exit_status_and_flush_at_the_end(self):
        cases = [
            ("exit", 0, 0), ("exit", 1, 1), ("exit", 255, 255), ("exit", 256, 0),
            ("exit", 258, 2), ("return", 3, 3), ("return", -1, 255), ("return", 0, 0),
        ]
        for how, status, errorlevel in cases:
            with self.subTest(how=how, status=status):
                result = rttest([how, str(status)])
                self.assertEqual(result.status, errorlevel)
                # Neither stream was flushed by the program: the end did it.
                self.assertEqual(result.stdout, f"status {status}\r\n".encode())
                self.assertEqual(result.files["LEFT.TXT"], b"left open\n")
                self.assertEqual(result.files["ATEXIT.TXT"], b"BA")


class Library(unittest.TestCase):
    def test_atoi(self):
        cases = [
            ("12abc", 12), ("abc", 0), ("-5", -5), ("+7", 7), ("1-2", 1), ("65535", 65535),
            ("--5", 0), ("+-5", 0), ("-", 0), ("007", 7), ("4294967297", 1),
            ("2147483648", -2147483648), ("-2147483649", 2147483647),
        ]
        out = lines(rttest(["atoi", *[text for text, _ in cases]]))
        for (text, value), line in zip(cases, out):
            with self.subTest(text=text):
                self.assertEqual(int(line), value)

    def test_strcmp_compares_whole_strings_as_unsigned_bytes(self):
        cases = [("-h", "-h", 0), ("-h", "-hw", -1), ("-hw", "-h", 1), ("-H", "-h", -1),
                 ("\x82", "a", 1), ("a", "\x82", -1)]
        tail = "strcmp " + " ".join(f"{a} {b}" for a, b, _ in cases)
        result = rttest(tail)
        out = lines(result)
        for (a, b, order), line in zip(cases, out):
            with self.subTest(a=a, b=b):
                self.assertEqual(int(line), order)


if __name__ == "__main__":
    unittest.main()
