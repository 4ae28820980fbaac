// Writes the reference page from an arbitrary template and records, in
// pieces of an arbitrary size, as it is generated, and checks it against the
// page built whole in memory. Run with -dict=fuzz/reference_page.dict.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "commands/command.h"
#include "fuzz_check.h"
#include "output/html_generator.h"
#include "support/recording_stream.h"

namespace {

using kelvara::Text;

using kelvara::fuzzing::Check;

Text ConsumeText(FuzzedDataProvider& data, size_t max_length) {
  return kelvara::TextFromBytes(data.ConsumeRandomLengthString(max_length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const size_t piece_size = data.ConsumeIntegralInRange<size_t>(1, 300);
  kelvara::TList<kelvara::TCommand> commands;
  for (size_t n = data.ConsumeIntegralInRange<size_t>(0, 4); n > 0; --n) {
    const auto command = std::make_shared<kelvara::TCommand>();
    command->URL = kelvara::BytesFromText(ConsumeText(data, 64));
    command->Name = data.ConsumeRandomLengthString(64);
    command->Command = data.ConsumeRandomLengthString(64);
    command->CommandInfo = data.ConsumeRandomLengthString(64);
    command->Description = data.ConsumeRandomLengthString(64);
    commands.push_back(command);
  }
  const std::string page_template = data.ConsumeRemainingBytesAsString();

  kelvara::testing::RecordingStream stream;
  Check(kelvara::WriteReferencePage(page_template, commands, stream, piece_size));
  Check(stream.bytes() == kelvara::BuildReferencePage(page_template, commands) + "\r\n");
  Check(stream.largest_write() <= static_cast<int64_t>(piece_size));
  return 0;
}
