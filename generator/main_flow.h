#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/line_input.h"
#include "console/text_screen.h"
#include "generator/run_services.h"
#include "generator/sentence_output.h"
#include "platform/host.h"

namespace generator {

// The program's whole run, from start-up to the farewell screen. It owns the services and the
// data of the run; run() returns the process exit code once the program has ended.
class MainFlow {
 public:
  explicit MainFlow(platform::Host& host);
  MainFlow(const MainFlow&) = delete;
  MainFlow& operator=(const MainFlow&) = delete;

  int run();
  // Seeds the generator with this time of day instead of the clock's.
  void seedWith(const platform::TimeOfDay& time) { output_.seedWith(time); }

  // The title bar: exactly one row of the 80-column screen.
  static constexpr std::string_view kTitleBar =
      " Quillborrow 2000 - satunnaisten lauseiden generaattori                         ";

 private:
  // The run's steps, in order: each phase marks the steps it takes (step()).
  void steps();
  void showLoadingScreen();
  void askOutputName();
  void askSentenceCount();
  void createOutputFile();
  void generateSentences();
  void waitForKey();
  void showFarewell();
  void onFailure();
  // Marks the start of a step: where a fatal report says the program was, and a safe point
  // for stop requests.
  void step(std::uint16_t number);
  void print(std::string_view text);
  void printLine(std::string_view text);
  void blankLine();
  void printNumber(float value, bool lineEnd);
  void loadWordLists();

  platform::Host& host_;
  RunServices services_;
  console::TextScreen screen_;
  console::LineInput input_;
  SentenceOutput output_;

  // The answers of the dialogue, kept for the whole run: the file name exactly as typed and
  // the sentence count as entered (not made whole).
  std::string outputName_;
  std::string shownName_;  // the name as the screen shows it (upper case)
  float sentenceCount_ = 0.0f;
};

}  // namespace generator
