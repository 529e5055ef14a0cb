"""Configuration at start-up: the file in the working directory or in -workdir,
the GATEWAY_ environment, and the fatal report when loading fails."""
import re
import unittest

from harness import install_dir, trellium, winpath

HEADER = re.compile(r"^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d ")


def frames(report):
    """The function names of the stack frames in a report, in order: a frame
    is a name line followed by a tab, a source path, ":" and a line number."""
    lines = report.split("\n")
    return [lines[i] for i in range(len(lines) - 1) if re.match(r"^\t.+:\d+$", lines[i + 1])]


class LoadFailures(unittest.TestCase):
    def assert_load_failure_report(self, err, reader_text):
        self.assertRegex(err, HEADER)
        self.assertTrue(err.endswith("\n"), err)
        reader_at = err.find(reader_text)
        message_at = err.find("\nunable to load configs\n")
        self.assertNotEqual(reader_at, -1, err)
        self.assertGreater(message_at, reader_at, err)
        # Innermost first: the stack taken in loadConfig, then the message, then
        # the stack taken in GetConfig.
        inner, outer = frames(err[:message_at + 1]), frames(err[message_at + 1:])
        self.assertEqual(inner[:3], ["trellium::config::loadConfig", "trellium::config::GetConfig",
                                     "trellium::injector::InitializeTrelliumApp"], err)
        self.assertEqual(outer[:2], ["trellium::config::GetConfig", "trellium::injector::InitializeTrelliumApp"],
                         err)
        for stack in (inner, outer):
            self.assertTrue(any(name in ("wmain", "main") for name in stack), err)

    def test_malformed_file_ends_start_up_with_a_full_report(self):
        files = {"config.json": '{\n  "debug": tru\n}\n', "config.yaml": "debug: true\n"}
        with install_dir(files=files) as folder:
            status, out, err = trellium(cwd=folder)
        self.assertEqual(status, 1, err)
        self.assertEqual(out, "")
        self.assertIn("While parsing config: line 2, column 15: syntax error", err)
        self.assert_load_failure_report(err, "While parsing config: ")

    def test_undecodable_file_lists_every_failed_field(self):
        files = {"config.yaml": "debug: yes\nverbose: [1, 2]\nservice: stop\n"}
        with install_dir(files=files) as folder:
            status, out, err = trellium("-debug", cwd=folder)
        self.assertEqual(status, 1, err)
        self.assertEqual(out, "")
        self.assertIn(
            "2 error(s) decoding:\n\n"
            "* 'verbose' expected type 'bool', got unconvertible type 'list', value: '[1 2]'\n"
            "* cannot parse 'debug' as bool: parsing \"yes\": invalid syntax\n", err)
        self.assert_load_failure_report(err, "2 error(s) decoding:")

    def test_dotted_names_deeper_than_the_limit_are_a_load_failure(self):
        # 4 KB holding one key of 2,000 levels: a report, not a stack overflow.
        files = {"config.json": '{"' + ".".join(["a"] * 2000) + '": 1}'}
        with install_dir(files=files) as folder:
            status, out, err = trellium("-debug", cwd=folder)
            path = winpath(folder / "config.json")
        self.assertEqual(status, 1, err)
        self.assertEqual(out, "")
        self.assertRegex(err.partition("\n")[0], HEADER.pattern + re.escape(
            "While parsing config: " + path + ": values nested deeper than 100 levels") + "$")
        self.assert_load_failure_report(err, "While parsing config: ")

    def test_file_too_big_to_hold_is_a_load_failure(self):
        with install_dir() as folder:
            with open(folder / "config.json", "wb") as sparse:
                sparse.truncate(1 << 40)  # 1 TiB, taking no room on disk
            status, out, err = trellium("-debug", cwd=folder)
            path = winpath(folder / "config.json")
        self.assertEqual(status, 1, err)
        self.assertEqual(out, "")
        self.assertRegex(err.partition("\n")[0],
                         HEADER.pattern + re.escape("read " + path + ": ") + r"\S")
        self.assert_load_failure_report(err, "read " + path)


class DeepFiles(unittest.TestCase):
    def test_deep_file_with_many_leaves_loads(self):
        # 98 nested maps with 10,000 leaves at the bottom, some 180 KB: a legal
        # file whose keys are each about 200 characters long.
        leaves = ", ".join(f'"leaf{i}": {i}' for i in range(10_000))
        document = '{"debug": true, ' + '"k": {' * 98 + leaves + "}" * 98 + "}"
        with install_dir(files={"config.json": document}) as folder:
            status, out, err = trellium(cwd=folder)
        self.assertEqual(status, 0, err)
        self.assertEqual(out, "")
        self.assertEqual(err, "")


class Workdir(unittest.TestCase):
    def test_missing_workdir_is_reported_and_nothing_is_read(self):
        with install_dir(files={"config.json": "not read"}) as folder:
            missing = winpath(folder) + "\\missing"
            status, out, err = trellium("-workdir", missing, cwd=folder)
        self.assertEqual(status, 1, err)
        self.assertEqual(out, "")
        self.assertRegex(err, HEADER)
        first_line = err.partition("\n")[0]
        self.assertRegex(first_line, r"^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d chdir " + re.escape(missing) + ": \\S")
        self.assertNotIn("unable to load configs", err)
        message_at = err.find("\nunable to change directory\n")
        self.assertNotEqual(message_at, -1, err)
        self.assertEqual(frames(err[message_at + 1:])[:2],
                         ["trellium::config::GetConfig", "trellium::injector::InitializeTrelliumApp"], err)

    def test_file_in_workdir_decides_the_run(self):
        # An unknown service action from the file is what control mode refuses.
        with install_dir(files={"config.json": '{"service": "status"}'}) as folder:
            (folder / "elsewhere").mkdir()
            (folder / "elsewhere" / "config.toml").write_text('service = "frobnicate"\n')
            status, out, err = trellium("-workdir", "elsewhere", cwd=folder)
        self.assertEqual(status, 1, err)
        self.assertIn("Unknown action frobnicate", err)
        self.assertNotIn("status", err)

    def test_environment_beats_the_file_for_keys_it_holds(self):
        with install_dir(files={"config.yaml": "Service: stop\n"}) as folder:
            status, out, err = trellium(cwd=folder, env={"GATEWAY_SERVICE": "frobnicate", "GATEWAY_DEBUG": "1"})
        self.assertEqual(status, 1, err)
        self.assertIn("Unknown action frobnicate", err)

    def test_option_beats_environment_and_file(self):
        with install_dir(files={"config.yaml": "service: stop\n"}) as folder:
            status, out, err = trellium("-service", "frobnicate", cwd=folder, env={"GATEWAY_SERVICE": "start"})
        self.assertEqual(status, 1, err)
        self.assertIn("Unknown action frobnicate", err)


if __name__ == "__main__":
    unittest.main()
