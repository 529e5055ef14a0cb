"""Reads the parts of a 64-bit Windows executable's header that the tests check:
the stack sizes and the imported libraries with their functions."""
import struct
from pathlib import Path

PE32_PLUS = 0x20B
IMPORT_DIRECTORY = 1
ORDINAL_FLAG = 1 << 63


class PeImage:
    def __init__(self, path):
        self.data = Path(path).read_bytes()
        if self.data[:2] != b"MZ":
            raise ValueError(f"{path}: no DOS header")
        pe = self._u32(0x3C)
        if self.data[pe:pe + 4] != b"PE\0\0":
            raise ValueError(f"{path}: no PE signature")
        coff = pe + 4
        section_count = self._u16(coff + 2)
        optional_size = self._u16(coff + 16)
        self.optional = coff + 20
        if self._u16(self.optional) != PE32_PLUS:
            raise ValueError(f"{path}: not a 64-bit image")
        table = self.optional + optional_size
        self.sections = []
        for i in range(section_count):
            entry = table + 40 * i
            virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from("<IIII", self.data, entry + 8)
            self.sections.append((virtual_address, max(virtual_size, raw_size), raw_offset))

    def _u16(self, offset):
        return struct.unpack_from("<H", self.data, offset)[0]

    def _u32(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def _u64(self, offset):
        return struct.unpack_from("<Q", self.data, offset)[0]

    def _offset(self, rva):
        for address, size, raw in self.sections:
            if address <= rva < address + size:
                return raw + rva - address
        raise ValueError(f"address {rva:#x} lies in no section")

    def _text(self, rva):
        start = self._offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    @property
    def stack_reserve(self):
        return self._u64(self.optional + 72)

    @property
    def stack_commit(self):
        return self._u64(self.optional + 80)

    def imports(self):
        """{library name: [function names, or "#ordinal" for those imported by number]}"""
        directory_rva = self._u32(self.optional + 112 + 8 * IMPORT_DIRECTORY)
        result = {}
        if directory_rva == 0:
            return result
        descriptor = self._offset(directory_rva)
        while True:
            lookup, _, _, name, first_thunk = struct.unpack_from("<IIIII", self.data, descriptor)
            if name == 0:
                return result
            functions = []
            thunk = self._offset(lookup or first_thunk)
            while (entry := self._u64(thunk)) != 0:
                if entry & ORDINAL_FLAG:
                    functions.append(f"#{entry & 0xFFFF}")
                else:
                    functions.append(self._text(entry + 2))
                thunk += 8
            result[self._text(name)] = functions
            descriptor += 20
