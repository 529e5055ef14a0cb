// The reference reading of HCL for the differential corpus: HCL version 1's
// own decoder (github.com/hashicorp/hcl, Debian's golang-github-hashicorp-hcl-dev)
// decodes each file into map[string]interface{}, and the result is written
// beside the file as NAME.expected, in the corpus's rendering (see
// tests/differential/README.md). Built by tools/differential/regenerate.sh.
//
//	hcl_reference FILE...
package main

import (
	"fmt"
	"math"
	"os"
	"reflect"
	"sort"
	"strconv"
	"strings"
	"unicode/utf8"

	"github.com/hashicorp/hcl"
)

// renderString quotes text: \" \\ \n \r \t, \u00XX for other controls and
// DEL, \uFEFF for a byte-order mark, \xNN for a byte that is not UTF-8;
// every other character as itself.
func renderString(text string) string {
	var b strings.Builder
	b.WriteByte('"')
	for i := 0; i < len(text); {
		r, size := utf8.DecodeRuneInString(text[i:])
		if r == utf8.RuneError && size == 1 {
			fmt.Fprintf(&b, "\\x%02X", text[i])
			i++
			continue
		}
		i += size
		switch {
		case r == '"':
			b.WriteString(`\"`)
		case r == '\\':
			b.WriteString(`\\`)
		case r == '\n':
			b.WriteString(`\n`)
		case r == '\r':
			b.WriteString(`\r`)
		case r == '\t':
			b.WriteString(`\t`)
		case r < 0x20 || r == 0x7F || r == 0xFEFF:
			fmt.Fprintf(&b, "\\u%04X", r)
		default:
			b.WriteRune(r)
		}
	}
	b.WriteByte('"')
	return b.String()
}

// renderFloat gives the shortest digits that read back as the same double,
// in scientific form with at least two exponent digits ("1.5e+00").
func renderFloat(f float64) string {
	if math.IsInf(f, 0) || math.IsNaN(f) {
		return strconv.FormatFloat(f, 'g', -1, 64)
	}
	return strconv.FormatFloat(f, 'e', -1, 64)
}

func renderEntries(m reflect.Value) []string {
	entries := make([]string, 0, m.Len())
	iter := m.MapRange()
	for iter.Next() {
		entries = append(entries, renderString(iter.Key().String())+": "+render(iter.Value()))
	}
	sort.Strings(entries)
	return entries
}

func render(v reflect.Value) string {
	for v.Kind() == reflect.Interface || v.Kind() == reflect.Pointer {
		if v.IsNil() {
			return "null"
		}
		v = v.Elem()
	}
	switch v.Kind() {
	case reflect.String:
		return renderString(v.String())
	case reflect.Bool:
		return strconv.FormatBool(v.Bool())
	case reflect.Int, reflect.Int8, reflect.Int16, reflect.Int32, reflect.Int64:
		return strconv.FormatInt(v.Int(), 10)
	case reflect.Float32, reflect.Float64:
		return renderFloat(v.Float())
	case reflect.Slice, reflect.Array:
		parts := make([]string, v.Len())
		for i := range parts {
			parts[i] = render(v.Index(i))
		}
		return "[" + strings.Join(parts, ", ") + "]"
	case reflect.Map:
		return "{" + strings.Join(renderEntries(v), ", ") + "}"
	}
	return fmt.Sprintf("unrenderable %s", v.Kind())
}

// The document: one line per top-level entry, "{}" when there is none, or
// "error: " and the decoder's message.
func renderDocument(path string) (rendered string) {
	// The decoder panics on a few inputs (an octal escape above 255); that
	// is its refusal too.
	defer func() {
		if r := recover(); r != nil {
			rendered = "error: panic: " + strings.ReplaceAll(fmt.Sprint(r), "\n", " ") + "\n"
		}
	}()
	src, err := os.ReadFile(path)
	if err != nil {
		return "error: " + err.Error() + "\n"
	}
	var out map[string]interface{}
	if err := hcl.Decode(&out, string(src)); err != nil {
		return "error: " + strings.ReplaceAll(err.Error(), "\n", " ") + "\n"
	}
	entries := renderEntries(reflect.ValueOf(out))
	if len(entries) == 0 {
		return "{}\n"
	}
	return strings.Join(entries, "\n") + "\n"
}

func main() {
	for _, path := range os.Args[1:] {
		expected := strings.TrimSuffix(path, ".hcl") + ".expected"
		if err := os.WriteFile(expected, []byte(renderDocument(path)), 0o644); err != nil {
			fmt.Fprintln(os.Stderr, err)
			os.Exit(1)
		}
	}
}
