"""Entries written through the event logger, read back from Wine's trace of the
event-log calls."""
import unittest

import harness

# The Windows unit test that writes these entries through the system's event
# log (tests/unit/servicemanager/event_logger_win_test.cc).
WRITER = harness.BIN / "win_servicemanager_tests.exe"
WRITER_TEST = "EventLogOnWine.WritesEntriesOfEachKind"

INFORMATION, WARNING, ERROR = 4, 2, 1


class EventLogTrace(unittest.TestCase):
    def test_each_entry_is_one_event_with_its_type_id_and_exact_message(self):
        result = harness.wine(WRITER, f"--gtest_filter={WRITER_TEST}",
                              env={"WINEDEBUG": harness.EVENT_TRACE_CHANNELS})
        self.assertEqual(result.returncode, 0, result.stdout.decode("utf-8", "replace"))
        self.assertIn(b"[  PASSED  ] 1 test", result.stdout)
        events = harness.event_entries(result.stderr.decode("utf-8", "replace"))
        self.assertEqual([(e.type, e.event_id, e.message) for e in events], [
            (INFORMATION, 1, "Running under service manager."),
            (INFORMATION, 1, 'Valid actions: ["start" "stop"]\n'),
            (ERROR, 3, "chdir C:\\no such dir: path not found"),
            (INFORMATION, 1, "Failed to start app"),
            (WARNING, 2, "gr\u00fc\u00dfe \U0001F600"),
            (INFORMATION, 1, "nul\ufffdinside"),
        ])
        for event in events:
            with self.subTest(message=event.message):
                self.assertEqual((event.category, event.user_sid, event.string_count, event.data_size,
                                  event.raw_data, event.truncated), (0, 0, 1, 0, 0, False))


class TraceParsing(unittest.TestCase):
    def test_escapes_and_interleaved_threads(self):
        trace = "\n".join([
            "0024:fixme:advapi:ReportEventW (00000000CAFE4242,0x0004,0x0000,0x00000001,0000000000000000,"
            "0x0001,0x00000000,000000000021FD18,0000000000000000): stub",
            "0030:fixme:advapi:ReportEventW (00000000CAFE4242,0x0001,0x0000,0x00000003,0000000000000000,"
            "0x0001,0x00000000,000000000021FD18,0000000000000000): stub",
            '0030:err:eventlog:ReportEventW L"a\\\\b \\"q\\"\\n\\t\\00e9\\d83d\\de00"',
            '0024:trace:eventlog:ReportEventW L"abc"...',
        ])
        events = harness.event_entries(trace)
        self.assertEqual([(e.thread, e.type, e.event_id, e.message, e.truncated) for e in events], [
            ("0024", INFORMATION, 1, "abc", True),
            ("0030", ERROR, 3, 'a\\b "q"\n\t\u00e9\U0001F600', False),
        ])


if __name__ == "__main__":
    unittest.main()
