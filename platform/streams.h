#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace platform {

// The process's standard streams.
class Streams {
 public:
  virtual ~Streams() = default;
  // Whether standard input / output are the console rather than redirected.
  virtual bool inputIsConsole() const = 0;
  virtual bool outputIsConsole() const = 0;
  // Standard output, buffered: flushed before any wait for input and at the end.
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() = 0;
  // Room for `size` bytes at the end of standard output's buffer, for the caller to fill and
  // then hand over with commitOutput(), as write() would take them (nothing else may be
  // written between the two); nullptr where the stream has no such room, and write() is the
  // way.
  virtual char* outputRoom(std::size_t /*size*/) { return nullptr; }
  // Takes the first `size` bytes of the room outputRoom() gave.
  virtual void commitOutput(std::size_t /*size*/) {}
  // Whether standard output is the null device, which discards whatever is written to it:
  // text made only for it can be left unmade, since nobody can ever read it.
  virtual bool outputDiscarded() const { return false; }
  // Why standard output lost text: the host's own words for the first write it refused (a
  // short English text in ASCII of static storage duration, "No space left on device"); empty
  // while everything has gone out. After such a failure further output is dropped. A reader
  // that has gone while its loss is a stop request (see Interrupts) is no failure here.
  virtual std::string_view outputFailure() const = 0;
  // One byte of standard input; empty at its end (or when a stop request cut the wait short).
  virtual std::optional<std::uint8_t> readByte() = 0;
  // Whether readByte() has a byte at hand, without any wait.
  virtual bool inputBuffered() const = 0;
  // One line of diagnostics on standard error (the line end is added). The line is code page
  // 437 like every string of the program; the host writes it in its own encoding.
  virtual void writeDiagnostic(std::string_view line) = 0;
  // Code page 437 text as a reader of standard output takes text: each byte as the glyph the
  // screen shows for it, in the host's encoding of text (on Linux the character set of the
  // locale), by default UTF-8. Printable ASCII stays as it is; a control byte (0-31), 127 and
  // the upper half are their glyphs, so that no byte of the text reaches the reader as a
  // control character (a terminal's escape, a line end of its own). Byte by byte: the text of
  // a string is the texts of its bytes one after the other, so that pieces made text can be
  // joined.
  virtual std::string outputText(std::string_view cp437) const {
    return byteWiseText(cp437, [](std::uint8_t byte) { return cp437Glyph(byte); });
  }

 protected:
  // Code page 437 text made byte by byte: printable ASCII (32-126) as it is, every other byte
  // as `glyph` gives it.
  template <typename GlyphForm>
  static std::string byteWiseText(std::string_view cp437, const GlyphForm& glyph) {
    std::string text;
    text.reserve(cp437.size());
    for (char c : cp437) {
      const auto byte = static_cast<std::uint8_t>(c);
      if (byte >= 0x20 && byte < 0x7F) {
        text += c;
      } else {
        text += glyph(byte);
      }
    }
    return text;
  }
};

}  // namespace platform
