// The content file writers: UIText.json, TextTips.json and Question.json per campaign and language, with
// the question pictures and videos.
#include <algorithm>
#include <charconv>
#include <vector>

#include "content/UpdateAPIManager.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "game/loaders/QuestionBank.h"
#include "content/SafePath.h"
#include "game/loaders/UITextHolder.h"
#include "json/Json.h"

namespace zorvik {

using engine::Log;

namespace {

// An absent text and an empty one count alike as nothing to write or fetch.
bool NotEmpty(const OptText& t) { return t && !t->empty(); }
bool Is(const OptText& t, const std::string& value) { return t && *t == value; }

// Tests the UTF-8 character that starts at byte i and, when it is a space, reports through width
// how many bytes it takes: 1 for a blank or the control characters from tab to carriage return, 2
// for the pair C2 A0. On false, width keeps its old value. The index must be below s.size().
bool IsSpaceAt(const std::string& s, std::size_t i, std::size_t* width) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) {
    *width = 1;
    return true;
  }
  if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0) {  // no-break space
    *width = 2;
    return true;
  }
  return false;
}

// Removes spaces at both ends and leaves the inner ones. A text made of spaces alone becomes
// empty, because the second loop stops once end meets begin.
std::string Trim(const std::string& s) {
  std::size_t begin = 0, w = 0;
  while (begin < s.size() && IsSpaceAt(s, begin, &w)) begin += w;
  std::size_t end = s.size();
  while (end > begin) {
    // Going backwards, the last character may be a space of one byte or of two. The w == 2 test
    // matters: in "a b" the byte at end - 2 is a one-byte space, and accepting it would cut off
    // the b as well.
    if (IsSpaceAt(s, end - 1, &w) && w == 1) {
      --end;
    } else if (end >= begin + 2 && IsSpaceAt(s, end - 2, &w) && w == 2) {
      end -= 2;
    } else {
      break;
    }
  }
  return s.substr(begin, end - begin);
}

// Where the markers sit: the start of "(!*" and of the "*!)" after it; false without both in that order.
bool FindMarkers(const std::string& text, std::size_t* open, std::size_t* close) {
  *open = text.find("(!*");
  // close is left unwritten here, so a caller may use the positions only after a true result. The
  // next search starts three characters on, which keeps the two markers from sharing a star:
  // "(!*!)" holds no pair.
  if (*open == std::string::npos) return false;
  *close = text.find("*!)", *open + 3);
  return *close != std::string::npos;
}

// Takes the first entry when a language is listed twice and gives nullptr when none fits. An entry
// without a language does not match, even for an empty lang. The pointer leads into the caller's
// list, so it must not outlive a change to that list.
template <class List>
const typename List::value_type* FirstIn(const List& translations, const std::string& lang) {
  for (const auto& t : translations)
    if (Is(t.language, lang)) return &t;
  return nullptr;
}

// Creates the folder before the write and logs a failure. The writers below carry on after a false
// result, so one file that cannot be written does not stop the others.
bool WriteJson(const std::string& folder, const std::string& file, const std::string& text) {
  engine::Files::CreateDirectory(folder);
  const std::string path = folder + "/" + file;
  if (engine::Files::WriteAllText(path, text)) return true;
  Log::Error("Cannot write " + path);
  return false;
}

}  // namespace

// A character code: a decimal integer; nullopt when it is not one.
std::optional<int> ParseCharacterCode(const OptText& code) {
  if (!code || code->empty()) return std::nullopt;
  int value = 0;
  const char* first = code->data();
  const char* last = first + code->size();
  // from_chars accepts no leading plus, so one is stepped over first. The number must then fill
  // the whole text: "+7" gives 7, while "7a", " 7" and a value too large for an int give nullopt.
  if (*first == '+') ++first;
  auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

bool UpdateAPIManager::HasExplanation(const std::string& text) {
  std::size_t open = 0, close = 0;
  return FindMarkers(text, &open, &close);
}

// Cuts one text into its visible part or its explanation. In "Paris (!*Capital*!)" the markers
// start at 6 and 16, so the explanation is the 7 characters from 9, "Capital", and the visible
// part is "Paris" after trimming. Text behind the closing marker lands in neither part. Without
// markers both modes return the input untouched, which is why callers ask HasExplanation first.
std::string UpdateAPIManager::DecryptExplanationForQuestionAnswers(const std::string& textToDecrypt,
                                                                    bool extractExplanation) {
  std::size_t open = 0, close = 0;
  if (!FindMarkers(textToDecrypt, &open, &close)) return textToDecrypt;
  if (extractExplanation) return Trim(textToDecrypt.substr(open + 3, close - open - 3));
  return Trim(textToDecrypt.substr(0, open));
}

// Writes one file per campaign and language, in which slot j holds the text for allText[j] of the
// live UITextHolder. The holder has to exist beforehand: without it there are no slots, and the
// files carry an empty table.
engine::Routine UpdateAPIManager::SaveUITextToJsonFile(ContentList campaignData) {
  if (campaignData) {
    const auto* holder = UITextHolder::Instance.get();
    const std::size_t slots = holder ? holder->allText.size() : 0;
    for (const CampaignData& c : campaignData->campaigns) {
      // A fresh table per campaign: a text the campaign lacks falls back to its own earlier language, never
      // to another campaign's text.
      UIInterfaceText table;
      table.textContent.assign(slots, std::nullopt);
      for (std::size_t k = 0; k < c.translations.size(); ++k) {
        const std::string lang = c.translations[k].language.value_or("");
        for (std::size_t j = 0; j < slots; ++j) {
          const std::string& id = holder->allText[j].uiTextIdentifiers;
          const UIUpdateData* entry = nullptr;
          for (const auto& u : c.userInterfaceTexts)
            if (Is(u.identifier, id)) {
              entry = &u;
              break;
            }
          // An entry with too few translations for language k leaves the slot alone, so the text
          // of the language before stays: with languages en and ro and an entry that holds only
          // en, the ro file gets the en text. An entry that is long enough but lacks lang clears
          // the slot instead.
          if (!entry || entry->translations.size() < k + 1) continue;
          const auto* t = FirstIn(entry->translations, lang);
          table.textContent[j] = t ? t->text : std::nullopt;
        }
        WriteJson(uiTextJsonFilePath + "/" + c.name.value_or("") + "/" + lang, uiInteraceTextFileName,
                  json::Write(table, json::Layout::Indented));
      }
    }
  }
  co_await engine::NextFrame();
}

// The shape of a tips file: one array, in which position j belongs to the campaign's tip j.
class TextTipsHolder {
 public:
  std::vector<OptText> textTipData;
  ZORVIK_JSON_FIELDS(TextTipsHolder, textTipData)
};

engine::Routine UpdateAPIManager::SaveTextTips(ContentList campaignData) {
  if (campaignData) {
    for (const CampaignData& c : campaignData->campaigns) {
      // One holder serves all languages of the campaign in turn, so a tip with too few
      // translations keeps the text written for an earlier language. Nothing carries over to the
      // next campaign.
      TextTipsHolder holder;
      holder.textTipData.assign(c.textTips.size(), std::nullopt);
      bool write = true;
      for (std::size_t k = 0; k < c.translations.size(); ++k) {
        const std::string lang = c.translations[k].language.value_or("");
        for (std::size_t j = 0; j < c.textTips.size(); ++j) {
          write = false;
          const auto& tip = c.textTips[j];
          if (tip.translations.size() < k + 1) continue;
          const auto* t = FirstIn(tip.translations, lang);
          holder.textTipData[j] = t ? t->text : std::nullopt;
          write = true;
        }
        if (write)
          WriteJson(textTipsPath + "/" + c.name.value_or("") + "/" + lang, textTipsFileName,
                    json::Write(holder, json::Layout::Indented));
      }
    }
  }
  co_await engine::NextFrame();
}

// Turns a question's category into the code of the character that stands for it, or -1 when there
// is none. It looks for the character by base name first, then by the name in the selected
// language. A category "History" and a character "History" with code "3" give 3.
int UpdateAPIManager::GetQuestTypeIndex(const std::string& campaignName, const OptText& catgryName,
                                        const CampaignData& currCampaign) {
  if (!catgryName) {
    Log::Error("A question of \"" + campaignName + "\" has no category");
    return -1;
  }
  const auto cats = categoriesByCampaigns.find(campaignName);
  // The category must be in the list that SaveQuestionsToJsonFile collects before its main loop,
  // so a call made ahead of that gives -1.
  if (cats == categoriesByCampaigns.end() ||
      std::none_of(cats->second.begin(), cats->second.end(), [&](const CategoryAPI& c) { return c.name == catgryName; }))
    return -1;

  const CharacterUpdateData* match = nullptr;
  // The base names pair a category with its character whatever language is selected.
  for (const auto& ch : currCampaign.characters)
    if (ch.name == catgryName && ParseCharacterCode(ch.code)) {
      match = &ch;
      break;
    }
  // p is the position of the selected language among the campaign's translations. It stays 0, the
  // first language, when the stored choice is not one of them.
  if (!match) {
    const std::string selected = engine::Preferences::GetString("SelectedLanguagePrefs");
    std::size_t p = 0;
    bool found = false;
    for (std::size_t i = 0; i < currCampaign.translations.size() && !found; ++i)
      if (Is(currCampaign.translations[i].language, selected)) {
        p = i;
        found = true;
      }
    for (const auto& ch : currCampaign.characters) {
      if (!ParseCharacterCode(ch.code) || ch.translations.size() < p + 1) continue;
      if (ch.translations[p].name == catgryName) {
        match = &ch;
        break;
      }
    }
  }
  if (!match) {
    Log::Error("!!!!!!!!!!!! Error: Something wrong with the character translation on API Server !!!!!!!!!!!!");
    return -1;
  }
  // Both searches pass over characters whose code does not parse, so there is a value to take
  // here.
  return *ParseCharacterCode(match->code);
}

// Fetches one picture or video when needed and stores its local path in *path. The path is set
// even when the transfer is left out or fails; only a refused language leaves it untouched. The
// strings are taken by value because the routine needs them after it has been suspended, and path
// must stay valid until it ends.
engine::Routine UpdateAPIManager::QuestionMedia(std::string link, std::string campaign, std::string lang,
                                                std::string n, bool hardUpdate, bool video, OptText* path) {
  if (!IsSafePathPart(lang)) {
    Log::Error(std::string(video ? "Question video" : "Question picture") + " skipped: \"" + lang +
               "\" cannot be a folder name");
    co_return;
  }
  const std::string folder = (video ? questionVideosPath : questionImagesPath) + "/" + campaign + "/" + lang;
  // A reference, so switching it on lasts beyond this call. The first picture of a new folder
  // creates that folder; the second finds it present and is still fetched because the flag is on.
  bool& canDownload = video ? canDownloadQuestVideos : canDownloadQuestImages;
  if (!engine::Files::DirectoryExists(folder)) {
    engine::Files::CreateDirectory(folder);
    canDownload = true;
  }
  if (hardUpdate || canDownload) {
    const char* what = video ? (hardUpdate ? "Downloading Question Videos with Hard Update : "
                                           : "Downloading Question Video with Normal Update : ")
                             : (hardUpdate ? "Downloading Question Image with Hard Update : "
                                           : "Downloading Question Image with Normal Update : ");
    Log::Error(what + n);
    // DownloadVideo appends the file name directly and needs the closing slash, while
    // DownloadImage puts in its own.
    if (video)
      co_await DownloadVideo(link, n, folder + "/");
    else
      co_await DownloadImage(link, n, folder);
  }
  *path = folder + "/" + n + (video ? ".mp4" : ".png");
}

// Collects the categories and the question count of all campaigns first, since GetQuestTypeIndex
// relies on the finished category lists. Then it builds one quiz per campaign and language,
// waiting for each question's media before the next question, and writes the file once the quiz is
// sorted.
engine::Routine UpdateAPIManager::SaveQuestionsToJsonFile(ContentList campaignData, bool hardUpdate) {
  totalNumOfQuestion = 0;
  questionDownloadCounter = 0;
  categoriesByCampaigns.clear();
  if (!campaignData) {
    co_await engine::NextFrame();
    co_return;
  }
  for (const CampaignData& c : campaignData->campaigns) {
    auto& cats = categoriesByCampaigns[c.name.value_or("")];
    for (const auto& q : c.questions) {
      if (!q.category) continue;
      // Categories are told apart by base name, and the first one met is kept.
      if (std::none_of(cats.begin(), cats.end(), [&](const CategoryAPI& x) { return x.name == q.category->name; }))
        cats.push_back(*q.category);
    }
    totalNumOfQuestion += static_cast<int>(c.questions.size());
  }

  for (const CampaignData& c : campaignData->campaigns) {
    const std::string campaign = c.name.value_or("");
    Log::Error("Campaign Downloading Now: " + campaign);
    for (std::size_t k = 0; k < c.translations.size(); ++k) {
      const std::string lang = c.translations[k].language.value_or("");
      Quiz quiz;
      for (std::size_t i = 0; i < c.questions.size(); ++i) {
        const QuestionsUpdateData& q = c.questions[i];
        const auto* tr = FirstIn(q.translations, lang);
        // A question without a text entry in this language is left out of this language's file.
        if (!tr) continue;
        // The media files are named after the question's position in the campaign, not in the
        // quiz. Questions left out or sorted later do not shift the names: question 7 has "7.png"
        // in each language folder.
        const std::string n = std::to_string(i);
        Question out;
        out.id = q.id;
        if (NotEmpty(tr->text)) {
          if (HasExplanation(*tr->text)) {
            out.question = DecryptExplanationForQuestionAnswers(*tr->text, false);
            out.explanation = DecryptExplanationForQuestionAnswers(*tr->text, true);
            out.haveQuestionExplanation = true;
          } else {
            out.question = tr->text;
          }
        }
        if (q.category && q.category->translations.size() >= k + 1) {
          out.categoryID = q.category->id;
          out.categoryName = q.category->translations[k].name;
        }
        // Gives -1 when no character fits the category; the question is kept all the same.
        out.typeIndex = GetQuestTypeIndex(campaign, q.category ? q.category->name : std::nullopt, c);
        out.catgryCode = std::to_string(out.typeIndex);

        // The text was found by language, but the media come from the entry at position k and are
        // filed under that entry's own language.
        const QuestionTranslations* at = q.translations.size() >= k + 1 ? &q.translations[k] : nullptr;
        const std::string mediaLang = at ? at->language.value_or("") : "";
        if (at && NotEmpty(at->image))
          co_await QuestionMedia(*at->image, campaign, mediaLang, n, hardUpdate, false, &out.spritePath);
        if (at && NotEmpty(at->video))
          co_await QuestionMedia(*at->video, campaign, mediaLang, n, hardUpdate, true, &out.videoPath);

        for (std::size_t a = 0; a < q.answers.size(); ++a) {
          const AnswerUpdateData& src = q.answers[a];
          Answer ans;
          ans.isCorrect = src.isCorrect;
          // With several answers marked correct, the last one wins.
          if (src.isCorrect) out.rightAnswer = static_cast<int>(a);
          if (src.translations.size() >= k + 1) {
            const auto* t = FirstIn(src.translations, lang);
            if (t && t->answer) {
              if (HasExplanation(*t->answer)) {
                ans.answer = DecryptExplanationForQuestionAnswers(*t->answer, false);
                ans.explanation = DecryptExplanationForQuestionAnswers(*t->answer, true);
                ans.haveAnswerExplanation = true;
              } else {
                ans.answer = t->answer;
              }
            }
          }
          // An answer is added even when it has no text in this language. Otherwise later answers
          // would move up and rightAnswer would point to the wrong one.
          out.answers.push_back(std::move(ans));
        }
        quiz.questionList.push_back(std::move(out));
        ++questionDownloadCounter;
        ProgressStep(0.35f + 0.45f * (static_cast<float>(questionDownloadCounter) /
                                      static_cast<float>(std::max(totalNumOfQuestion, 1))));
      }
      // Groups the questions by character code and keeps the campaign's order within a group.
      // Questions with -1 come before codes of 0 and up.
      std::stable_sort(quiz.questionList.begin(), quiz.questionList.end(),
                       [](const Question& a, const Question& b) { return a.typeIndex < b.typeIndex; });
      const std::string text = json::Write(quiz, json::Layout::Indented);
      // The count only: the file holds the right answers, which the log must never show.
      Log::Error("All Questions saved for : " + lang + "\n" + std::to_string(quiz.questionList.size()) + " questions");
      WriteJson(quizJsonFilePath + "/" + campaign + "/" + lang, questionFileName, text);
    }
  }
  co_await engine::NextFrame();
}

}  // namespace zorvik
