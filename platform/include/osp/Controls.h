// Forms and controls: the frame, its forms, and the labels and panels a form
// holds.
#pragma once

#include "osp/Container.h"
#include "osp/Control.h"
#include "osp/Form.h"
#include "osp/Frame.h"
#include "osp/KeyEventListener.h"
#include "osp/Label.h"
#include "osp/OverlayPanel.h"
#include "osp/Panel.h"
#include "osp/TouchEventListener.h"
