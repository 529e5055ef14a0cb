"""Reads the parts of a 64-bit Windows executable's header that the tests check:
the stack sizes, the loader's security flags and base relocations, the imported
libraries with their functions, where the loader may look for those libraries,
the sections, the symbol table and the PDB the image names."""
import struct
from pathlib import Path

PE32_PLUS = 0x20B
IMPORT_DIRECTORY = 1
BASE_RELOCATION_DIRECTORY = 5
DEBUG_DIRECTORY = 6
LOAD_CONFIG_DIRECTORY = 10
# Where DependentLoadFlags (16 bits) lies in the 64-bit load-configuration directory.
DEPENDENT_LOAD_FLAGS = 78
ORDINAL_FLAG = 1 << 63
DEBUG_TYPE_CODEVIEW = 2
COFF_SYMBOL_SIZE = 18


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
        self.symbol_table, self.symbol_count = struct.unpack_from("<II", self.data, coff + 8)
        optional_size = self._u16(coff + 16)
        self.optional = coff + 20
        if self._u16(self.optional) != PE32_PLUS:
            raise ValueError(f"{path}: not a 64-bit image")
        table = self.optional + optional_size
        self.sections = []
        self.section_names = []
        for i in range(section_count):
            entry = table + 40 * i
            virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from("<IIII", self.data, entry + 8)
            self.sections.append((virtual_address, max(virtual_size, raw_size), raw_offset))
            self.section_names.append(self._section_name(self.data[entry:entry + 8].rstrip(b"\0").decode("ascii")))

    def _section_name(self, short):
        """A name longer than 8 characters is "/offset" into the string table,
        which follows the symbol table."""
        if not short.startswith("/"):
            return short
        start = self.symbol_table + COFF_SYMBOL_SIZE * self.symbol_count + int(short[1:])
        return self.data[start:self.data.index(b"\0", start)].decode("utf-8")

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
    def dll_characteristics(self):
        """IMAGE_DLLCHARACTERISTICS_* flags: ASLR, DEP, Control Flow Guard and others."""
        return self._u16(self.optional + 70)

    @property
    def base_relocation_size(self):
        """Bytes of base relocations: without them the loader cannot move the image."""
        return self._directory(BASE_RELOCATION_DIRECTORY)[1]

    @property
    def stack_reserve(self):
        return self._u64(self.optional + 72)

    @property
    def stack_commit(self):
        return self._u64(self.optional + 80)

    def _directory(self, index):
        """(address, size) of one entry of the optional header's data directories."""
        return struct.unpack_from("<II", self.data, self.optional + 112 + 8 * index)

    def dependent_load_flags_offset(self):
        """File offset of DependentLoadFlags, or None when the image has no
        load-configuration directory or one too short to hold the field."""
        rva, size = self._directory(LOAD_CONFIG_DIRECTORY)
        end = DEPENDENT_LOAD_FLAGS + 2
        if rva == 0 or size < end:
            return None
        start = self._offset(rva)
        if self._u32(start) < end:  # the directory's own Size field, which the loader reads
            return None
        return start + DEPENDENT_LOAD_FLAGS

    @property
    def dependent_load_flags(self):
        """The LOAD_LIBRARY_SEARCH_* flags the loader uses for this image's own
        imports; None when the image sets none."""
        offset = self.dependent_load_flags_offset()
        return None if offset is None else self._u16(offset)

    def pdb_names(self):
        """The PDB file names that the image's CodeView debug entries record."""
        rva, size = self._directory(DEBUG_DIRECTORY)
        names = []
        if rva == 0:
            return names
        start = self._offset(rva)
        for entry in range(start, start + size, 28):
            kind, data_size, _, raw_offset = struct.unpack_from("<IIII", self.data, entry + 12)
            record = self.data[raw_offset:raw_offset + data_size]
            if kind == DEBUG_TYPE_CODEVIEW and record[:4] == b"RSDS":
                # "RSDS", the GUID (16 bytes), the age (4), then the name.
                names.append(record[24:].split(b"\0", 1)[0].decode("utf-8"))
        return names

    def imports(self):
        """{library name: [function names, or "#ordinal" for those imported by number]}"""
        directory_rva, _ = self._directory(IMPORT_DIRECTORY)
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
