#include "generator/sentence_output.h"

#include <array>
#include <cstring>
#include <string>

namespace generator {

SentenceOutput::SentenceOutput(runtime::TextFile& files, console::TextScreen& screen,
                               runtime::RandomSource& random, platform::Clock& clock,
                               runtime::ErrorTrap& trap)
    : files_(files), screen_(screen), random_(random), clock_(clock), trap_(trap) {}

void SentenceOutput::createFile(std::string_view outputName) {
  files_.open(outputName, kChannel, runtime::TextFile::Mode::output);
}

void SentenceOutput::generate(const WordListSet& lists, float sentenceCount) {
  random_.randomize(static_cast<double>(runtime::secondsSinceMidnight(clock_)));

  const float limit = sentenceCount;
  float counter = 1.0f;
  std::array<const std::string*, WordListSet::kLists> pieces{};
  std::string line;  // grows to the longest sentence and stays
  while (!(counter > limit)) {
    // All five draws come before anything of the sentence is written.
    for (int number = 1; number <= WordListSet::kLists; ++number) {
      const WordList& list = lists.list(number);
      const float r = random_.draw(1.0f);
      // The product of two singles has at most 48 significant bits: it is exact in double as
      // in extended precision, so its floor is the same in either.
      const auto index = static_cast<float>(
          runtime::floorOf(static_cast<double>(r) * static_cast<double>(list.count())));
      pieces[static_cast<std::size_t>(number - 1)] =
          &list.entry(runtime::toSubscript(index, trap_));
    }

    // The file gets the nine pieces and the line end as one run of bytes: the same bytes, and
    // the buffer is written at the same points, as piece by piece.
    std::size_t length = 4 + 2;
    for (const std::string* piece : pieces) length += piece->size();
    if (line.size() < length) line.resize(length);
    char* out = line.data();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0) *out++ = ' ';
      std::memcpy(out, pieces[i]->data(), pieces[i]->size());
      out += pieces[i]->size();
    }
    *out++ = '\r';
    *out++ = '\n';
    const std::string_view bytes(line.data(), length);
    files_.writeText(kChannel, bytes);
    files_.endStatement(kChannel);

    // The screen gets them as nine items, so that an entry that does not fit on the row moves
    // to the next one whole.
    const std::string_view items[] = {*pieces[0], " ",        *pieces[1], " ",       *pieces[2],
                                      " ",        *pieces[3], " ",        *pieces[4]};
    screen_.printItems(items, bytes.substr(0, length - 2), true);

    const float next = counter + 1.0f;
    if (next == counter) break;  // 16,777,216: the counter can no longer pass the limit
    counter = next;
    trap_.checkStop();
  }

  files_.endLine(kChannel);
  files_.writeText(kChannel, kNotice);
  files_.endLine(kChannel);
  files_.close(kChannel);
}

}  // namespace generator
