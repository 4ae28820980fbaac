#ifndef KELVARA_APP_OUTPUT_PHASE_H_
#define KELVARA_APP_OUTPUT_PHASE_H_

namespace kelvara {

// Makes the engine's doc folder, writes the reference page, copies the logo
// beside it and appends the keywords, in that order.
void WriteOutputs();

}  // namespace kelvara

#endif  // KELVARA_APP_OUTPUT_PHASE_H_
