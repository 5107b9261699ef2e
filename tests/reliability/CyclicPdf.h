#pragma once
// Hand-made PDF files whose structure loops back on itself: a /Parent chain
// that returns to its start, a page-tree node that lists itself among its
// kids, an outline whose items name each other as next and previous.
#include <string>
#include <vector>

namespace cyclic {

struct Shape {
    const char* name;
    std::vector<std::string> objects;   // dictionaries numbered from 1; object 1 is the catalog
};

// A complete file around the objects: header, bodies, a correct
// cross-reference table and a trailer naming object 1 as the root.
std::string Build(const std::vector<std::string>& objects);

// Every looped shape the tests walk through.
std::vector<Shape> Shapes();

}  // namespace cyclic
