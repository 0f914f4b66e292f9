#include "generator/sentence_output.h"

#include <array>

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
  while (!(counter > limit)) {
    // All five draws come before anything of the sentence is written.
    for (int number = 1; number <= WordListSet::kLists; ++number) {
      const WordList& list = lists.list(number);
      const float r = random_.draw(1.0f);
      const auto index = static_cast<float>(
          runtime::floorOf(static_cast<long double>(r) * static_cast<long double>(list.count())));
      pieces[static_cast<std::size_t>(number - 1)] =
          &list.entry(runtime::toSubscript(index, trap_));
    }

    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0) files_.writeText(kChannel, " ");
      files_.writeText(kChannel, *pieces[i]);
    }
    files_.endLine(kChannel);

    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0) screen_.printItem(" ");
      screen_.printItem(*pieces[i]);
    }
    screen_.endLine();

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
