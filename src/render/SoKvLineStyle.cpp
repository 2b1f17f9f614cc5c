/*
  SoKvLineStyle: a node without fields or behaviour.

  FILE FORMAT/DEFAULTS:
    SoKvLineStyle {
    }
*/
#include "render/SoKvLineStyle.h"

SO_NODE_SOURCE(SoKvLineStyle);

void SoKvLineStyle::initClass()
{
    SO_NODE_INIT_CLASS(SoKvLineStyle, SoNode, "Node");
}

SoKvLineStyle::SoKvLineStyle()
{
    SO_NODE_CONSTRUCTOR(SoKvLineStyle);
}

SoKvLineStyle::~SoKvLineStyle() {}
