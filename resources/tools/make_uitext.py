#!/usr/bin/env python3
"""Writes the built-in English interface texts and their slot list.

  resources/Quiz/UIText.json       {"textContent": [...]}: entry i is the text of slot i
  resources/Quiz/UITextSlots.txt   the slot identifiers in order, one a line: the order of UITextHolder.allText

The table holds no identifiers: it is positional, so the scene's slot list, this file and every downloaded
UIText.json must follow the same order. New slots are appended at the end; existing ones never move.

Run from anywhere: python3 resources/tools/make_uitext.py
"""
import json
import os

# (identifier, English text). Groups are only for reading; the order is what counts.
SLOTS = [
    # --- Game-wide. The game report takes the first slot whose identifier contains "gameName".
    ("gameNameTxt", "Zorvik"),
    # --- Registration and terms. "readPrivacyTxt" is also shown by UITextHolder.privacyTextRich.
    ("readPrivacyTxt", "I have read and accept the Terms of Use and the Privacy Policy."),
    # --- Board: turn status and players panel. "opponentTurnText" follows a player name directly;
    #     "opponentAnsweringText" follows a player name and a space.
    ("yourTurnText", "Your turn! Roll the die."),
    ("opponentTurnText", "'s turn"),
    ("opponentAnsweringText", "is answering a question..."),
    ("gameRoomLeftTxt", "Left the game"),
    # --- Rooms: joining and hosting messages, waiting screen.
    ("roomFullTxt", "This room is full. Join another room or create a new one!"),
    ("fillAllRequiredFieldsTxt", "Please fill in all the required fields."),
    ("enterValidPlayersRoomLimitTxt", "The number of players must be from 1 to 4."),
    ("pleaseWaitRoomJoiningTxt", "Joining the room, please wait..."),
    ("pleaseWaitRoomCreatingTxt", "Creating the room, please wait..."),
    # --- Content download: status line of a download run, in run order.
    ("downloadingUpdatesText", "Checking for new content..."),
    ("downldUITxt", "Downloading interface texts..."),
    ("downldCharacterTxt", "Downloading characters..."),
    ("downldTipsTxt", "Downloading tips..."),
    ("downldQuestionsTxt", "Downloading questions, pictures and videos..."),
    ("downldUIImagesTxt", "Downloading screen pictures..."),
    ("downldFinishedTxt", "Download finished."),
    # --- Content: restart screen, server-error popup, campaign change message. "campaignLoadedTxt" follows
    #     the quoted campaign and language and a space; it is found by substring, so no other identifier may
    #     contain it.
    ("downloadCompletePopupTxt", "New content has been downloaded. Restart the game to use it."),
    ("setDefaultDataPopupTxt", "The built-in content has been restored. Restart the game to use it."),
    ("updateFailedTxt", "The content update failed."),
    ("downloadAgainTxt", "Please try downloading again later."),
    ("campaignLoadedTxt", "is ready to play."),
    # --- Fixed labels of the screens (slots that may show in several text components; none is looked up
    #     by code).
    ("quizExplanationTitleTxt", "Did you know?"),
    ("quizExplanationCloseTxt", "Close"),
    ("regNamePlaceholderTxt", "Your name"),
    ("regEmailPlaceholderTxt", "E-mail address"),
    ("regDivisionPlaceholderTxt", "Division"),
    ("regSubmitBtnTxt", "Play"),
    ("roomListTitleTxt", "Rooms"),
    ("hostRoomBtnTxt", "Host a room"),
    ("joinRoomBtnTxt", "Join"),
    ("roomNamePlaceholderTxt", "Room name"),
    ("roomLimitPlaceholderTxt", "Players (1-4)"),
    ("waitingRoomTitleTxt", "Waiting for players"),
    ("startGameBtnTxt", "Start"),
    ("leaveRoomBtnTxt", "Leave"),
    ("playersPanelTitleTxt", "Players"),
    ("leaderboardTitleTxt", "Final scores"),
    ("shareBtnTxt", "Share"),
    ("quitBtnTxt", "Quit"),
    ("restartBtnTxt", "Restart"),
    ("retryBtnTxt", "Retry"),
    ("settingsTitleTxt", "Settings"),
    ("campaignLabelTxt", "Campaign"),
    ("languageLabelTxt", "Language"),
    ("chatTitleTxt", "Chat"),
    ("chatInputPlaceholderTxt", "Type a message..."),
    ("chatSendBtnTxt", "Send"),
    # --- Registration form, host-or-join screens, waiting room, connection popup, board and leaderboard
    #     labels. "closeBtnTxt", "backBtnTxt", "yesBtnTxt" and "noBtnTxt" serve every such button.
    ("regHeadingTxt", "Register to play"),
    ("invalidEmailTxt", "Please enter a valid e-mail address"),
    ("termsOfUseBtnTxt", "Terms of use"),
    ("privacyPolicyBtnTxt", "Privacy policy"),
    ("dataMissingAlertTxt", "The game content is missing. Please update it from the settings."),
    ("regFillOfferTxt", "Fill in the form with your last registration?"),
    ("yesBtnTxt", "Yes"),
    ("noBtnTxt", "No"),
    ("playOnlineTitleTxt", "Play online"),
    ("joinListBtnTxt", "Join a room"),
    ("backBtnTxt", "Back"),
    ("createRoomBtnTxt", "Create room"),
    ("roomListEmptyTxt", "Rooms waiting for players appear here."),
    ("countdownLabelTxt", "The game starts when the countdown ends"),
    ("askStartGameTxt", "Time is up. Start the game now, or wait longer for more players?"),
    ("startNowBtnTxt", "Start now"),
    ("waitMoreBtnTxt", "Wait longer"),
    ("connectionLostTxt", "The connection to the game service was lost."),
    ("reconnectBtnTxt", "Reconnect"),
    ("closeBtnTxt", "Close"),
    ("rulesBtnTxt", "Rules"),
    ("rulesTitleTxt", "How to play"),
    ("rulesBodyTxt",
     "Roll the die: a six brings your pin out of its home.\n"
     "Every move must be earned: answer the question of the drawn category.\n"
     "After a correct answer tap your pin to move it.\n"
     "A ladder lifts your pin, a snake head drops it.\n"
     "Land exactly on the last block to finish. The fewer finished before you, the more your quiz score counts."),
    ("gotItBtnTxt", "Got it"),
    ("playAgainBtnTxt", "Play again"),
    # --- Settings sub-menu and the content screens' fixed labels.
    ("updateContentBtnTxt", "Update content"),
    ("changeContentBtnTxt", "Change content"),
    ("downloadNewestBtnTxt", "Download newest content"),
    ("connectingToServerTxt", "Connecting to server..."),
    ("downloadingContentTitleTxt", "Downloading new content"),
    ("downloadRestartHintTxt", "The game restarts once the content is in place."),
    ("downloadConfirmTxt", "Download the newest content now? The game restarts when it is in place."),
    ("downloadBtnTxt", "Download"),
    ("notNowBtnTxt", "Not now"),
    ("preparingContentTxt", "Preparing content..."),
    # --- Lobby popups: no internet, room connection lost, waiting for the connection, headset note.
    ("noInternetTitleTxt", "No internet connection"),
    ("noInternetTxt", "Please check your internet connection and try again."),
    ("roomConnectionLostTxt", "The connection to the room was lost."),
    ("waitingForConnectionTxt", "Connecting to the game service..."),
    ("headsetNoteTxt", "Use a headset for voice chat: without one, the others hear themselves through your speaker."),
]

HEADER = """\
# Interface-text slots: the order of UITextHolder.allText in the main scene.
# One identifier a line; lines starting with "#" and blank lines are not slots.
# Slot i of the scene takes entry i of resources/Quiz/UIText.json and of every downloaded UIText.json,
# so this order is a contract: append new slots at the end, never reorder or remove one.
# The identifiers the code looks up are case-sensitive; "gameName" and "campaignLoadedTxt" are found by
# substring and occur in exactly one identifier each.
# Generated by resources/tools/make_uitext.py together with UIText.json; edit the script, not this file.
"""


def main():
    ids = [s[0] for s in SLOTS]
    assert len(ids) == len(set(ids)), "duplicate identifier"
    assert sum("gameName" in i for i in ids) == 1
    assert sum("campaignLoadedTxt" in i for i in ids) == 1
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    quiz = os.path.join(root, "Quiz")
    os.makedirs(quiz, exist_ok=True)
    with open(os.path.join(quiz, "UIText.json"), "w", encoding="utf-8") as f:
        json.dump({"textContent": [s[1] for s in SLOTS]}, f, ensure_ascii=False, indent=2)
        f.write("\n")
    with open(os.path.join(quiz, "UITextSlots.txt"), "w", encoding="utf-8") as f:
        f.write(HEADER)
        for i in ids:
            f.write(i + "\n")
    print("wrote", len(ids), "slots to", quiz)


if __name__ == "__main__":
    main()
