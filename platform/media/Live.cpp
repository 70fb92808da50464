/*
 * Keeps one list of living objects for each kind instantiated below, made when List is first
 * called.
 */
#include "media/Live.h"

#include "media/CaptureSession.h"
#include "media/ClipPlayback.h"
#include "media/PlaybackSession.h"

namespace osp::media {

template <typename T>
std::vector<Live<T>*>& Live<T>::List() {
  static std::vector<Live*> all;
  return all;
}

template class Live<CaptureSession>;
template class Live<PlaybackSession>;
template class Live<ClipPlayback>;

}  // namespace osp::media
