/** A realistic intake paragraph, as a new user pasted it; every person, place and number invented. */
export const INTAKE_PARAGRAPH = `Intake - 03/14/2025. Maria Gonzalez is a 41-year-old married woman referred by Providence St. Vincent Medical Center after an ED visit for suicidal ideation. Pt. ID: GZ-4471/b. She lives with her husband Jorge in Portland OR and works as a process engineer at Intel. Gonzalez reports low mood for 6 months, poor sleep and passive SI without plan or intent. Jorge's support is limited by his night shifts. PHQ-9 of 17, GAD-7 of 12. Sertraline 50 mg daily since January. Safety plan started. member ID 88 4102 77X. Plan: weekly CBT, follow up in 2 weeks.`;

/** What must not leave the machine from it. */
export const INTAKE_LEAKS = ['Gonzalez', 'Maria', 'Jorge', 'Portland', 'Intel', 'Providence', 'Vincent', 'GZ-4471', '4102', '77X'];

/** Clinical wording of it that must arrive intact. */
export const INTAKE_CLINICAL = [
  'Safety plan started.',
  'PHQ-9 of 17, GAD-7 of 12.',
  'Sertraline 50 mg daily',
  'passive SI without plan or intent',
  'Plan: weekly CBT, follow up in 2 weeks.',
  'low mood for 6 months',
];
