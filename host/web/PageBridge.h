// Calls from the application's thread to the page (web/page.js), run on the
// page's own thread in the order they were made. None of them waits for the
// page, except Log, which keeps the console in step with the run.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "av/Image.h"

namespace mimlow::web::page {

void ShowFrame(const osp::av::Image& frame);
void OpenSpeaker(int stream);
void WriteSpeaker(int stream, std::span<const std::int16_t> samples);
void CloseSpeaker(int stream);
void OpenMicrophone(int stream);
void CloseMicrophone(int stream);
// One console message; an EXCEPTION record as an error.
void Log(std::string_view line, bool isError);
// The page's calls reach the application from now on.
void Connected();
// True when the page asks for the platform trace too (its address has
// "trace" among its parameters).
bool TraceWanted();
// The application's run is over, with the launcher's exit status.
void Ended(int status);

}  // namespace mimlow::web::page
