// The reference reading of Java properties for the differential corpus:
// OpenJDK's java.util.Properties.load(Reader). The file is decoded as UTF-8
// when it is valid UTF-8 and as ISO-8859-1 otherwise, which is how Java's
// PropertyResourceBundle reads .properties files (the two readings are
// compared on every file). The result is written beside each file as
// NAME.expected, in the corpus's rendering (see tests/differential/README.md).
// Built and run by tools/differential/regenerate.sh.
//
//   java PropertiesReference FILE...

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.StringReader;
import java.nio.ByteBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Properties;
import java.util.PropertyResourceBundle;

public final class PropertiesReference {
  private PropertiesReference() {}

  static String decode(byte[] bytes) {
    try {
      return StandardCharsets.UTF_8.newDecoder()
          .onMalformedInput(CodingErrorAction.REPORT)
          .onUnmappableCharacter(CodingErrorAction.REPORT)
          .decode(ByteBuffer.wrap(bytes))
          .toString();
    } catch (CharacterCodingException notUtf8) {
      return new String(bytes, StandardCharsets.ISO_8859_1);
    }
  }

  // \" \\ \n \r \t, \\uXXXX for other controls, DEL, a byte-order mark and a
  // UTF-16 surrogate without its pair; every other character as itself.
  static String renderString(String text) {
    StringBuilder out = new StringBuilder("\"");
    for (int i = 0; i < text.length(); ) {
      int c = text.codePointAt(i);
      i += Character.charCount(c);
      switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
          if (c < 0x20 || c == 0x7F || c == 0xFEFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.append(String.format("\\u%04X", c));
          } else {
            out.appendCodePoint(c);
          }
      }
    }
    return out.append('"').toString();
  }

  static List<String> entries(Properties properties) {
    List<String> lines = new ArrayList<>();
    for (String key : properties.stringPropertyNames()) {
      lines.add(renderString(key) + ": " + renderString(properties.getProperty(key)));
    }
    // By the bytes of their UTF-8 form, as the other references sort.
    lines.sort((a, b) -> Arrays.compareUnsigned(a.getBytes(StandardCharsets.UTF_8),
                                                b.getBytes(StandardCharsets.UTF_8)));
    return lines;
  }

  static String render(byte[] bytes) {
    Properties properties = new Properties();
    try {
      properties.load(new StringReader(decode(bytes)));
    } catch (IOException | IllegalArgumentException error) {
      return "error: " + error.getMessage() + "\n";
    }
    List<String> lines = entries(properties);
    checkAgainstResourceBundle(bytes, lines);
    return lines.isEmpty() ? "{}\n" : String.join("\n", lines) + "\n";
  }

  // PropertyResourceBundle decodes the same way on its own; a difference
  // would mean the decoding above is not Java's.
  static void checkAgainstResourceBundle(byte[] bytes, List<String> lines) {
    try {
      PropertyResourceBundle bundle = new PropertyResourceBundle(new ByteArrayInputStream(bytes));
      Properties fromBundle = new Properties();
      for (String key : Collections.list(bundle.getKeys())) {
        fromBundle.setProperty(key, bundle.getString(key));
      }
      if (!entries(fromBundle).equals(lines)) {
        System.err.println("warning: PropertyResourceBundle reads this file differently");
      }
    } catch (IOException | IllegalArgumentException error) {
      System.err.println("warning: PropertyResourceBundle refuses this file: " + error.getMessage());
    }
  }

  public static void main(String[] args) throws IOException {
    for (String name : args) {
      Path input = Path.of(name);
      String base = name.substring(0, name.lastIndexOf('.'));
      String rendered = render(Files.readAllBytes(input));
      Files.write(Path.of(base + ".expected"), rendered.getBytes(StandardCharsets.UTF_8));
    }
  }
}
