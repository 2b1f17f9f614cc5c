#pragma once
// A winged-edge mesh as text, for comparing two meshes record by record: every record in list
// order with its fields, references by id.
#include <string>

class SbWingedEdge;

std::string describeMesh(const SbWingedEdge& mesh);
