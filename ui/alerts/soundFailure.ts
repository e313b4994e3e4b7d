/** What the user is told when the sound chosen for an adhan could not be played. */
export function soundFailureSentence(file: string, silent: boolean): string {
  return silent ? `تعذّر تشغيل الملف «${file}» ولم يُشغَّل أي صوت.` : `تعذّر تشغيل الملف «${file}»، فشُغّل الأذان المدمج.`;
}
