"""The shared picture code on DOS, through the XCHECK fixture: every bundled example, made on the
host, drawn by the decoder on the real BIOS and captured again, comes back byte for byte."""

import unittest
from pathlib import Path

import dosbox

EXAMPLES = sorted((Path(__file__).parent.parent.parent / "examples").glob("*.rle"))


class Pictures(unittest.TestCase):
    def test_examples_survive_decoding_and_capture_on_dos(self):
        self.assertTrue(EXAMPLES)
        names = [path.name.upper() for path in EXAMPLES]
        result = dosbox.run("XCHECK", names,
                            files={name: path.read_bytes() for name, path in zip(names, EXAMPLES)})
        self.assertEqual(result.status, 0)
        for index, path in enumerate(EXAMPLES):
            with self.subTest(example=path.name):
                self.assertEqual(result.files[f"OUT{index}.RLE"], path.read_bytes())


if __name__ == "__main__":
    unittest.main()
