// The elliptic window regions of the round panels (jog wheels, needle meters, clocks): the
// form gives them to the controls whose data say Round, the first activation again.
#pragma once

class QWidget;

// The control's region becomes the ellipse of its client rectangle; the control repaints.
void Redondea(QWidget* control);
// The same, one pixel larger on every side (the centre meter panels, whose children reach
// their edge).
void redondeacom(QWidget* control);
