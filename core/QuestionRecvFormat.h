#pragma once
// The board's question request (bus message 3); stays on the device.

namespace zorvik {

class QuestionRecvFormat {
 public:
  int questID = 0;
  int categoryID = 0;    // position of the drawn category in the quiz's list
  int categoryCode = 0;  // that category's code, matched against the questions' category code
};

}  // namespace zorvik
