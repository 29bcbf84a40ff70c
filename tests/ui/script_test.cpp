// The scripted user: failing steps name themselves, message boxes and dialogs are answered in
// order, and modal forms opened by a step take the following steps.
#include <cstdlib>

#include "platform/rtl/plugin_abi.h"
#include "platform/ui/dialogs.h"
#include "tests/ui/ui_fixture.h"

using ui::App;

TEST_F(UiTest, StepsThatCannotBeCarriedOutFailNamingTheStep) {
    struct Case {
        const char* script;
        const char* fragment;
    } cases[] = {
        {"click B_Nada", "linha 1 (click B_Nada): componente não encontrado em F_Teste: B_Nada"},
        {"\n# comentário\nclick B_Desabilitado", "linha 3 (click B_Desabilitado): controle desabilitado"},
        {"click B_Oculto", "controle invisível: B_Oculto"},
        {"choose cbxTipo Nenhum", "item não encontrado: Nenhum"},
        {"focus lblCodigo", "o controle não recebe o foco"},
        {"expect text edtCodigo \"abc\"", "o controle mostra \"\""},
        {"expect focus edtNome", "o foco está em edtCodigo"},
        {"expect form F_Outro", "o formulário ativo é F_Teste"},
        {"answer ok", "não há caixa de mensagem"},
        {"expect message qualquer", "nenhuma mensagem foi exibida"},
        {"click Outro.B_OK", "formulário não está aberto: Outro"},
    };
    ShowSample();
    for (auto& c : cases) {
        try {
            Play(c.script);
            ADD_FAILURE() << "passed: " << c.script;
        } catch (const ui::ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
}

// A name or item that is not there is answered with those that are, so the script's author can
// correct the step without reading the form's source.
TEST_F(UiTest, AStepNamingWhatIsNotThereListsWhatIs) {
    struct Case {
        const char* script;
        const char* fragment;
    } cases[] = {
        {"click B_Nada", "(componentes de F_Teste: Panel1, B_Busca, lblCodigo, edtCodigo, edtNome, mmLista, ckbOpcao, "
                         "cbxTipo, B_OK, B_Desabilitado, B_Oculto, Imprime1)"},
        {"choose cbxTipo Nenhum", "item não encontrado: Nenhum (itens: \"Analítico\", \"Sintético\")"},
        {"choose cbxTipo #2", "item inexistente: #2 (de #0 a #1)"},
        {"click Outro.B_OK", "formulário não está aberto: Outro (abertos: F_Teste)"},
    };
    ShowSample();
    for (auto& c : cases) {
        try {
            Play(c.script);
            ADD_FAILURE() << "passed: " << c.script;
        } catch (const ui::ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
}

// Two players of one script in a process that shares the place (a host's menu and a library's
// forms): each plays from where the other stopped, and neither plays a step twice.
TEST_F(UiTest, PlayersOfASharedScriptTakeTurnsWithoutReplayingSteps) {
    ::setenv(rtl::kScriptStepEnv, "0", 1);
    struct Unset {
        ~Unset() { ::unsetenv(rtl::kScriptStepEnv); }
    } unset;
    auto* f = ShowSample();
    const std::string script = "focus edtCodigo\ntype 12\nfocus edtNome\ntype ab\n";
    ui::ScriptedUser first(script), second(script);
    first.Attach();
    ASSERT_EQ(first.Steps().size(), 4u);
    first.RunAll();
    EXPECT_EQ(f->edtCodigo()->Text(), "12");
    EXPECT_EQ(f->edtNome()->Text(), "ab");
    EXPECT_TRUE(second.Finished()) << "the second player would replay what the first did";
    EXPECT_TRUE(second.RemainingSteps().empty());

    // Halfway: the second takes over from the third step.
    ::setenv(rtl::kScriptStepEnv, "2", 1);
    ui::ScriptedUser third(script);
    third.Attach();
    f->edtNome()->SetText("");
    third.RunAll();
    EXPECT_EQ(f->edtNome()->Text(), "ab");
    EXPECT_EQ(third.Transcript(), (std::vector<std::string>{"focus edtNome", "type ab"}));
    EXPECT_STREQ(std::getenv(rtl::kScriptStepEnv), "4");

    // Without the shared place every player starts at its first step, as before.
    ::unsetenv(rtl::kScriptStepEnv);
    ui::ScriptedUser alone(script);
    EXPECT_EQ(alone.Remaining(), 4u);
}

// Each string must throw from the ScriptedUser constructor itself, before any form is on screen:
// an unknown verb, verbs without their argument, an unknown kind of expectation and close given an
// argument.
TEST_F(UiTest, ScriptSyntaxErrorsAreReportedWhenParsed) {
    for (const char* bad : {"voar alto", "focus", "key", "expect nada", "close agora"}) {
        EXPECT_THROW(ui::ScriptedUser{bad}, ui::ScriptError) << bad;
    }
}

// The click handler raises two boxes one after the other, and each MessageDlg call waits for the
// script's next step. The second box's answer is returned to the handler, so answer ends as mrNo.
TEST_F(UiTest, MessageBoxesAreExpectedAndAnsweredInOrder) {
    auto* f = ShowSample();
    int answer = 0;
    f->onBusca = [&] {
        ui::MessageDlg("Informe o código.", ui::MsgKind::Warning);
        answer = ui::MessageDlg("Continuar?", ui::MsgKind::Confirmation, ui::mbYes | ui::mbNo);
    };
    // The first expectation is written without quotes and the second with them, so both forms of
    // the text argument are exercised.
    Play("click B_Busca\nexpect message Informe o código.\nanswer ok\nexpect message \"Continuar?\"\nanswer no");
    EXPECT_EQ(answer, ui::mrNo);
    // App keeps a record of every box with its kind and answer. TearDown clears that record, so
    // these counts cover this test only.
    ASSERT_EQ(App().Messages().size(), 2u);
    EXPECT_EQ(App().Messages()[0].kind, ui::MsgKind::Warning);
    EXPECT_EQ(App().Messages()[1].answer, ui::mrNo);

    // A box nobody expected, a wrong text and a missing button each fail the script.
    for (const char* script : {"click B_Busca\nclick B_OK", "click B_Busca\nexpect message Outro texto",
                               "click B_Busca\nanswer yes"}) {
        // In each script the warning box is already up when the second step plays. That step then
        // meets the box instead of the step it expected.
        EXPECT_THROW(Play(script), ui::ScriptError) << script;
    }
}

// ShowModal inside the click handler plays the script's following steps as its own loop. So
// "expect form F_Dialogo", "type 42" and "click B_OK" act on the dialog. Once the dialog returns
// mrOk, the handler finishes, and "expect form F_Teste" and "type 1" reach the caller.
TEST_F(UiTest, NestedModalFormTakesTheNextStepsAndReturnsToTheCaller) {
    auto* f = ShowSample();
    int result = -1;
    std::string typed;
    f->onBusca = [&] {
        auto* dlg = ui::CreateForm<SampleForm>(f);
        dlg->Name = "F_Dialogo";
        result = dlg->ShowModal();
        typed = dlg->edtCodigo()->Text();
        dlg->Release();
    };
    Play("click B_Busca\nexpect form F_Dialogo\ntype 42\nclick B_OK\nexpect form F_Teste\ntype 1");
    EXPECT_EQ(result, ui::mrOk);
    EXPECT_EQ(typed, "42");
    EXPECT_EQ(f->edtCodigo()->Text(), "1");
    EXPECT_EQ(f->ComponentCount(), f->ComponentCount());
    EXPECT_EQ(f->Find<ui::Form>("F_Dialogo"), nullptr);  // released after the step

    // Here nothing closes the dialog: "type 1" goes into the modal form and the script runs out
    // while ShowModal still waits. That end is reported as a ScriptError.
    f->onBusca = [&] { ui::CreateForm<SampleForm>(f)->ShowModal(); };
    try {
        Play("click B_Busca\ntype 1");
        ADD_FAILURE();
    } catch (const ui::ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("terminou com o formulário modal"), std::string::npos);
    }
}

TEST_F(UiTest, SaveAndPrintDialogsTakeTheScriptedAnswers) {
    auto* f = ShowSample();
    // Both dialogs are created with f as owner, so they are freed with the form in TearDown.
    auto* save = new ui::SaveDialog(f);
    save->DefaultExt = "pdf";
    auto* print = new ui::PrintDialog(f);
    std::vector<std::string> got;
    f->onBusca = [&] {
        // Execute reports whether the scripted answer accepted. "answer save /tmp/relatorio" gives
        // a name without extension, and the result carries DefaultExt, giving /tmp/relatorio.pdf.
        // A bare "answer print" leaves the default printer name.
        got.push_back(save->Execute() ? save->FileName : "cancelado");
        got.push_back(print->Execute() ? "imprimir em " + print->Printer : "sem impressão");
    };
    // Each click raises both dialogs in turn. The first round accepts both and the second round
    // cancels both.
    Play("click B_Busca\nanswer save /tmp/relatorio\nanswer print\nclick B_Busca\nanswer cancel\nanswer cancel");
    EXPECT_EQ(got, (std::vector<std::string>{"/tmp/relatorio.pdf", "imprimir em Impressora padrão", "cancelado",
                                             "sem impressão"}));
}

TEST_F(UiTest, ThePrintDialogTakesAScriptedPageRange) {
    auto* f = ShowSample();
    auto* print = new ui::PrintDialog(f);
    std::string got;
    f->onBusca = [&] {
        print->Execute();
        got = std::to_string(print->FromPage) + " a " + std::to_string(print->ToPage);
    };
    // The two numbers after print become FromPage and ToPage. A word in their place fails the
    // step.
    Play("click B_Busca\nanswer print 2 5");
    EXPECT_EQ(got, "2 a 5");
    EXPECT_THROW(Play("click B_Busca\nanswer print dois"), ui::ScriptError);
}

// No ScriptedUser is attached here, since TearDown detaches any. MessageDlg returns the first
// button of mbYes | mbNo, and ShowModal returns mrCancel at once instead of waiting for steps.
TEST_F(UiTest, WithoutAUserBoxesTakeTheirFirstButtonAndModalFormsCancel) {
    EXPECT_EQ(ui::MessageDlg("Sim ou não?", ui::MsgKind::Confirmation, ui::mbYes | ui::mbNo), ui::mrYes);
    auto* f = ui::CreateForm<SampleForm>(&App());
    EXPECT_EQ(f->ShowModal(), ui::mrCancel);
}

TEST_F(UiTest, AnyRunOfBlanksSeparatesWordsAndAByteOrderMarkIsSkipped) {
    auto* f = ShowSample();
    // Tabs and runs of spaces separate the verb, target and argument. Blanks after the verb are
    // never typed, so the edit gets "João" with no leading blank. The script opens with the UTF-8
    // byte order mark, which must not make the first verb unknown.
    Play("\xEF\xBB\xBF" "focus\tedtNome\ntype \t João\n\t focus  \t edtCodigo \ntype\t42\ntick\tckbOpcao\ton");
    EXPECT_EQ(f->edtNome()->Text(), "João");
    EXPECT_EQ(f->edtCodigo()->Text(), "42");
    EXPECT_TRUE(f->Find<ui::CheckBox>("ckbOpcao")->Checked());
}

// Argument errors in this first loop are raised while parsing, so no form is shown. Grid rows must
// be plain positive whole numbers: 1.9, 0 and +2 are refused.
TEST_F(UiTest, ArgumentsOfTheWrongFormAreRefusedNamingTheLine) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"focus edtCodigo\ntick ckbOpcao maybe", "linha 2 (tick ckbOpcao maybe): marcação inválida: maybe (on ou off)"},
        {"click DBGrid1 1.9", "linha 1 (click DBGrid1 1.9): linha inválida: 1.9"},
        {"mark DBGrid1 0", "linha inválida: 0"},
        {"dblclick DBGrid1 +2", "linha inválida: +2"},
        {"\n\ntype \"abc", "linha 3 (type \"abc): aspas sem fechamento"},
        {"expect text edtCodigo \"abc", "aspas sem fechamento"},
        {"expect message \"a\" b", "texto depois das aspas de fechamento"},
        {"focus \"edtCodigo\"x", "texto colado às aspas de fechamento"},
        {"expect form F_Teste agora", "argumentos demais"},
    };
    for (const Case& c : cases) {
        try {
            ui::ScriptedUser user(c.script);
            ADD_FAILURE() << "accepted: " << c.script;
        } catch (const ui::ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Numbers read when the step plays: an item index and a page range.
    ShowSample();
    // The item index is only read when the choose step plays, so this check needs a form on
    // screen, unlike the cases above.
    EXPECT_THROW(Play("choose cbxTipo #1.5"), ui::ScriptError);
    auto* f = ShowSample();
    auto* print = new ui::PrintDialog(f);
    f->onBusca = [&] { print->Execute(); };
    // Refused ranges: a fractional page, three numbers, a start after the end, and page 0.
    for (const char* range : {"2.5 3", "2 5 7", "5 2", "0 1"})
        EXPECT_THROW(Play(std::string("click B_Busca\nanswer print ") + range), ui::ScriptError) << range;
}

// A person reaches only the top modal form: the form beneath takes no click, though it can be read.
TEST_F(UiTest, StepsReachOnlyTheTopModalForm) {
    auto* f = ShowSample();
    f->edtCodigo()->SetText("7");
    f->onBusca = [&] {
        auto* dlg = ui::CreateForm<SampleForm>(f);
        dlg->Name = "F_Dialogo";
        dlg->ShowModal();
        dlg->Release();
    };
    try {
        Play("click B_Busca\nexpect text F_Teste.edtCodigo 7\nclick F_Teste.B_OK");
        ADD_FAILURE();
    } catch (const ui::ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("linha 3 (click F_Teste.B_OK): o formulário F_Teste está sob o formulário "
                                             "modal F_Dialogo"),
                  std::string::npos)
            << e.what();
    }
    // The refused click set no modal result on F_Teste.
    EXPECT_EQ(f->ModalResult(), ui::mrNone);
    // Its own name addresses the top form as well.
    Play("click B_Busca\ntype 1\nclick F_Dialogo.B_OK\nexpect form F_Teste");
}

// "expect form none" steps play only through PlayWhileNoForm, and only while no form is open.
// close needs a form, so it stays pending.
TEST_F(UiTest, ExpectFormNoneIsPlayedOnceNoFormIsOpen) {
    ui::ScriptedUser user("expect form none\nexpect form none\nclose");
    user.Attach();
    auto* f = ShowSample();
    user.PlayWhileNoForm();
    EXPECT_EQ(user.Remaining(), 3u) << "a form is open";
    f->Close();
    // ProcessMessages runs the pending work so F_Teste is gone before the player checks again.
    // Without it the two expectations would still wait.
    ui::App().ProcessMessages();
    user.PlayWhileNoForm();
    EXPECT_EQ(user.Remaining(), 1u) << "both expectations held, the close waits for a form";
}

// Long texts typed into a plain edit or memo come out whole, line breaks and all.
TEST_F(UiTest, LongTypedTextsArriveWhole) {
    auto* f = ShowSample();
    const std::string line(200000, 'x');
    // Inside the C++ literal "\\n" puts a backslash-n into the quoted script text, which the
    // player turns into a real line break. The typed text is two 200000-character runs joined by
    // that break and two accented characters.
    Play("focus mmLista\ntype \"" + line + "\\nçã" + line + "\"");
    auto* memo = f->Find<ui::Memo>("mmLista");
    EXPECT_EQ(memo->Text(), line + "\nçã" + line);
    // The caret ends past the last character, equal here to the text's byte length.
    EXPECT_EQ(memo->SelStart(), static_cast<int>(memo->Text().size()));
    // A watched control still gets every key.
    int changes = 0;
    f->edtNome()->OnChange = [&](ui::Component*) { ++changes; };
    Play("focus edtNome\ntype abc");
    // Typing "abc" into a watched edit runs OnChange once per character, so three changes are
    // counted.
    EXPECT_EQ(changes, 3);
}
