/*
 * Turns a resource name into a bitmap: the session's resources resolve the name to a path, the
 * picture there is decoded, and the pixels move into a new Bitmap. Each failure returns null, and
 * a refused name or an unusable picture is also logged with its reason.
 */
#include "av/PictureDecoder.h"
#include "av/Image.h"
#include "graphics/BitmapInternals.h"
#include "osp/Application.h"
#include "osp/Log.h"
#include "runtime/Call.h"
#include "runtime/Session.h"

namespace Osp::App {

using osp::runtime::TraceArgs;

Graphics::Bitmap* AppResource::GetBitmapN(const Base::String& resourceName) const {
  const osp::runtime::Call call("AppResource::GetBitmapN", TraceArgs(resourceName));
  auto fail = [&](result) { return call.ReturnObject<Graphics::Bitmap>(nullptr, ""); };
  // Tested ahead of everything else, so an injected fault takes effect even without a session.
  if (auto fault = call.InjectedFault()) return fail(*fault);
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
  // Allocated only once decoding has succeeded, so no failure path has a bitmap to free. Nothing
  // here keeps the pointer.
  auto* bitmap = new Graphics::Bitmap();
  bitmap->GetInternals().image = std::make_shared<const osp::av::Image>(std::move(*image));
  return call.ReturnObject(bitmap, "Bitmap(" + std::to_string(bitmap->GetWidth()) + "x" +
                                       std::to_string(bitmap->GetHeight()) + ")");
}

}  // namespace Osp::App
