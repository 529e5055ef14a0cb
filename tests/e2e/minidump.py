"""A reader of the parts of a minidump ("MDMP") file that the tests check:
the header, the stream directory, the exception stream, the thread list and
the module list. Layouts as Windows' minidumpapiset.h declares them; every
number little-endian."""
import struct
from collections import namedtuple

SIGNATURE = b"MDMP"
THREAD_LIST_STREAM, MODULE_LIST_STREAM, EXCEPTION_STREAM = 3, 4, 6

Exception = namedtuple("Exception", "thread_id code flags address parameters")
Thread = namedtuple("Thread", "thread_id teb stack_start stack_size")
Module = namedtuple("Module", "base size name")


class Minidump:
    """Raises ValueError on a file that is not a minidump or whose streams
    point outside it."""

    def __init__(self, data: bytes):
        if len(data) < 32 or data[:4] != SIGNATURE:
            raise ValueError("no MDMP header")
        self.data = data
        _, version, count, directory = struct.unpack_from("<4sIII", data, 0)
        self.version = version & 0xFFFF
        self.streams = {}
        for index in range(count):
            kind, size, rva = struct.unpack_from("<III", self._bytes(directory + 12 * index, 12))
            self._bytes(rva, size)
            self.streams.setdefault(kind, (rva, size))

    @classmethod
    def read(cls, path):
        with open(path, "rb") as f:
            return cls(f.read())

    def _bytes(self, rva, size):
        if rva + size > len(self.data):
            raise ValueError(f"{size} bytes at {rva:#x} lie beyond the file's {len(self.data)}")
        return self.data[rva:rva + size]

    def exception(self):
        """The exception stream, or None when the dump has none."""
        if EXCEPTION_STREAM not in self.streams:
            return None
        rva, _ = self.streams[EXCEPTION_STREAM]
        thread_id, _, code, flags, _, address, count, _ = struct.unpack_from("<IIIIQQII", self._bytes(rva, 40))
        parameters = struct.unpack_from("<15Q", self._bytes(rva + 40, 120))[:min(count, 15)]
        return Exception(thread_id, code, flags, address, list(parameters))

    def threads(self):
        rva, _ = self.streams[THREAD_LIST_STREAM]
        (count,) = struct.unpack_from("<I", self._bytes(rva, 4))
        threads = []
        for index in range(count):
            thread_id, _, _, _, teb, stack_start, stack_size, _ = struct.unpack_from(
                "<IIIIQQII", self._bytes(rva + 4 + 48 * index, 48))
            threads.append(Thread(thread_id, teb, stack_start, stack_size))
        return threads

    def modules(self):
        rva, _ = self.streams[MODULE_LIST_STREAM]
        (count,) = struct.unpack_from("<I", self._bytes(rva, 4))
        modules = []
        for index in range(count):
            base, size, _, _, name_rva = struct.unpack_from("<QIIII", self._bytes(rva + 4 + 108 * index, 24))
            (length,) = struct.unpack_from("<I", self._bytes(name_rva, 4))
            name = self._bytes(name_rva + 4, length).decode("utf-16-le")
            modules.append(Module(base, size, name))
        return modules

    def module_at(self, address):
        """The module holding `address`, or None."""
        return next((m for m in self.modules() if m.base <= address < m.base + m.size), None)
