#include "av/PictureDecoder.h"
#include "av/Image.h"
#include "graphics/BitmapInternals.h"
#include "osp/Application.h"
#include "osp/Log.h"
#include "runtime/Session.h"

namespace Osp::App {

using osp::runtime::TraceArgs;

Graphics::Bitmap* AppResource::GetBitmapN(const Base::String& resourceName) const {
  const TraceArgs args(resourceName);
  auto fail = [&](result) -> Graphics::Bitmap* {
    osp::runtime::TraceNamed("AppResource::GetBitmapN", args, "null");
    return nullptr;
  };
  if (auto fault = osp::runtime::InjectedFault("AppResource::GetBitmapN")) return fail(*fault);
  osp::runtime::Session* session = osp::runtime::Session::Current();
  if (!session) return fail(E_INVALID_STATE);
  const std::string name = resourceName.ToUtf8();
  result error = E_SUCCESS;
  const auto path = session->GetResources().Resolve(name, error);
  if (!path) {
    AppLog("[Error] resource \"%s\" refused: %s", name.c_str(), session->GetResources().Refusal(error).c_str());
    return fail(error);
  }
  std::string why;
  auto image = osp::av::DecodePicture(*path, why);
  if (!image) {
    AppLog("[Error] picture \"%s\" cannot be used: %s", name.c_str(), why.c_str());
    return fail(E_INVALID_DATA);
  }
  auto* bitmap = new Graphics::Bitmap();
  bitmap->GetInternals().image = std::make_shared<const osp::av::Image>(std::move(*image));
  osp::runtime::TraceNamed("AppResource::GetBitmapN", args,
                           "Bitmap(" + std::to_string(bitmap->GetWidth()) + "x" + std::to_string(bitmap->GetHeight()) + ")");
  return bitmap;
}

}  // namespace Osp::App
