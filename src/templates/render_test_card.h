// A test card held in front of the main camera: a checkered quad, a framed panel and a
// coloured label, so a window's screenshot shows every kind of picture (--render-test).
#pragma once

void BuildRenderTestCard();
