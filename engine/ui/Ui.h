// engine/ui: screen-space canvases, rectangles, images, texts, buttons, sliders, scroll
// views, the event system, tweens and the colour-picker window.
//
// Purpose: everything the app shell, the selection screen and the toys' panels draw on
// top of the 3D scene and take taps with. Configuration: scene files (components
// Canvas, RectTransform, Image, Text, Button, Slider, ScrollRect, ColorPicker) and the
// "ui" engine system (order 50). Dependencies: engine/core, engine/render (overlay
// batch, textures, sprites), stb_truetype and the Comfortaa / Material Design icon fonts.
#pragma once
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Listeners.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Tween.h"
#include "engine/ui/UiSystem.h"
