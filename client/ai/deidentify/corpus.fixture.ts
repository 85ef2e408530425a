/**
 * Synthetic clinical paragraphs for measuring the whole de-identification, every person, place,
 * organisation and number invented. `{KIND|text}` marks an identifier that must not survive (KIND
 * is what it is: NAME, PLACE, ORG, ID for a labelled identifier, or the placeholder it should
 * become); `{KEEP|text}` marks clinical wording that must survive untouched.
 */
export const CORPUS: readonly string[] = [
  // intake
  'Client name: {NAME|Lucia Ferrandez}\nDOB: {DATE-OF-BIRTH|07/19/1988}\nAddress: {ADDRESS|4411 Birchwood Drive}, {PLACE|Tacoma, WA} {ZIP|98405}\nPresenting problem: {KEEP|low mood} and {KEEP|panic attacks}. {KEEP|PHQ-9 of 16}.',
  'Intake on {DATE|February 3, 2025}. {NAME|Desmond Achterberg} is a {KEEP|52-year-old} veteran who lives in {PLACE|Duluth, Minnesota} with his wife {NAME|Pearl}. He works at {ORG|Kettleson Freight} as a dispatcher. {KEEP|Safety plan started}.',
  '{NAME|Ifeoma Balogun-Reyes} presents with insomnia. Referred by {ORG|Larkspur Valley Hospital}. Member ID: {ID|QX-88/4410}. Her partner {NAME|Tobiah} attended. {KEEP|GAD-7 of 14}; {KEEP|sertraline 50 mg} daily.',
  'Reason for referral: {KEEP|passive suicidal ideation}. {NAME|Wendell Strick} reports his employer, {ORG|Corvane Systems}, cut his hours. He grew up in {PLACE|Boise} and moved to {PLACE|Reno, NV} in {KEEP|2019}. Pt. ID: {ID|RX 5521 b}.',
  'Patient {NAME|Harriet Olumide} (DOB {DATE-OF-BIRTH|3/2/1975}), phone {PHONE|(541) 555-0192}, email {EMAIL|h.olumide@mailbox.example}. Insurance: Cascadia Mutual, policy {ID|CM*7781-22}. {KEEP|Plan: weekly CBT}.',
  'Client {NAME|Rafferty Quinlan} is a {KEEP|19-year-old} student at {ORG|Holloway State University}. Roommate {NAME|Bastian} called campus police after {NAME|Quinlan} barricaded his door. {KEEP|C-SSRS screen positive}.',
  'New client, self-referred. {NAME|Ottilie Marchetti} lives near {PLACE|Bend, OR} and commutes to {PLACE|Redmond}. Case #{ID|A7-309}. {KEEP|Diagnosis: F41.1 generalized anxiety disorder}.',
  "{NAME|Mrs. Yevgenia Pashkova}, {AGE|aged 93}, was brought by her son {NAME|Arkady}. {NAME|Arkady}'s number is {PHONE|503-555-0148}. {KEEP|MoCA 21/30}.",
  // referral letters
  'Dear colleague,\nI am referring {NAME|Cormac Delacroix-Hale}, chart no. {ID|00-7714-Z}, for DBT. He was discharged from {ORG|Saint Brendan Behavioral Hospital} on {DATE|11/22/2024}. Please fax records to {FAX|Fax: 971-555-0133}.\nSincerely,\n{NAME|Dr. Anneliese Vorhaus}',
  'Re: {NAME|Marisol Etxeberria}, Medicaid {ID|OR44190387Q}. She attends {ORG|Pinecrest Middle School} and her counselor {NAME|Ms. Thibodeaux} noted {KEEP|school refusal}. Mother {NAME|Inmaculada} can be reached at {EMAIL|inma.etx@post.example}.',
  'To the intake team at {ORG|Riverbend Family Clinic}: our mutual client {NAME|Thaddeus Oyelaran} (record # {ID|TO/2291/c}) relocated to {PLACE|Spokane, Washington}. Current meds: {KEEP|bupropion 150 mg} XL. {KEEP|Risk: low}.',
  'Referral from {NAME|Dr. Kwabena Asante}, NPI {NPI|1932204418}. Patient {NAME|Solveig Brandvold} was admitted to {ORG|Mercy Crest Medical Center} in {PLACE|Eugene, OR}. Claim # {ID|77Q-210-4}. {KEEP|Discharge diagnosis: MDD, recurrent, severe}.',
  'Letter of referral. Client: {NAME|Ezekiel Mbatha}. Employer: {ORG|Northgate Logistics}. Group no. {ID|G-55 019}. He reports {KEEP|nightmares} since the warehouse fire. {KEEP|PCL-5 of 48}.',
  'I saw {NAME|Priyanka Venkataraman} at the request of her PCP, {NAME|Dr. Ludmila Sorensen} of {ORG|Alder Grove Health Center}. Subscriber ID {ID|ZK.4471.09}. {KEEP|No history of mania}.',
  // progress notes
  'S: {NAME|Gideon} reports sleeping {KEEP|5 hours}. He argued with his brother {NAME|Ambrose} about their father. O: {KEEP|Affect constricted}. A: {KEEP|Depression, improving}. P: {KEEP|Continue behavioral activation}.',
  'Session 6 of 12. {NAME|Anouk Verstappen} practiced {KEEP|opposite action}. She starts a job at {ORG|Brightwater Bakery} next week. {KEEP|PHQ-9 of 9}, down from 15. Account # {ID|7730-AB-2}.',
  "D: {NAME|Leopold Szymanski} discussed the anniversary of his wife {NAME|Halina}'s death. A: {KEEP|Grief, complicated}. P: {KEEP|Next session in 2 weeks}. {NAME|Szymanski} declined a medication referral.",
  'Client {NAME|Zuleika Adeyemi-Ross} reported conflict with her manager at {ORG|Halvorsen & Pike}. She has been staying with her aunt in {PLACE|Fresno, CA}. {KEEP|Denies SI/HI}. {KEEP|Safety plan reviewed}.',
  'Met with {NAME|Bartholomew Kincaid} and his daughter {NAME|Rosalind}. {NAME|Rosalind} worries about his drinking. {KEEP|AUDIT-C of 8}. Policy number {ID|HX 4410 2209}. {KEEP|Plan: refer to IOP}.',
  'Progress note, {DATE|04/08/2025}. {NAME|Temperance Okonkwo} reports fewer panic attacks since starting {KEEP|propranolol 10 mg} PRN. She visited her sister {NAME|Chiamaka} in {PLACE|Boulder, Colorado}. {KEEP|CPT 90834}.',
  'Telehealth session. {NAME|Ignatius Fairweather} joined from {IP-ADDRESS|198.51.100.77}. He volunteers at {ORG|Harborview Food Pantry}. {KEEP|Session 4}. {KEEP|Mood: euthymic}. {KEEP|Will continue weekly}.',
  'G: reduce avoidance. I: exposure hierarchy with {NAME|Cosima Lindqvist}. R: {KEEP|SUDS dropped from 80 to 35}. P: {KEEP|Homework: exposure practice daily}. Patient No. {ID|55-LQ-301}.',
  // discharge summaries
  'Discharge summary. {NAME|Augustin Delacourt} was admitted {DATE|01/05/2025} and discharged {DATE|01/19/2025} from {ORG|Cedar Hollow Psychiatric Hospital}. Follow-up with {NAME|Dr. Renata Okafor-Blum}. {KEEP|Lithium 300 mg BID}.',
  'Summary of treatment for {NAME|Philippa Oduya}: {KEEP|16 sessions of CBT}. {KEEP|PHQ-9 from 19 to 6}. She returned to work at {ORG|Meridian Credit Union} in {PLACE|Boise, Idaho}. MRN {MRN|MR-0091123}.',
  'Discharged to home with husband {NAME|Leander}. Address on file: {ADDRESS|1907 Juniper Court}, {PLACE|Yakima, WA} {ZIP|98901}. Prepared by {NAME|Imogen Castellanos}, {KEEP|LCSW}. License # {LICENSE-NUMBER|CSW81234}.',
  'Final summary: {NAME|Caspian Adebayo} completed the program at {ORG|Stillwater Recovery Center}. {KEEP|Abstinent 90 days}. Emergency contact: {NAME|Marguerite Adebayo}, {PHONE|208-555-0173}. Chart #{ID|SW-12/440}.',
  'At discharge {NAME|Evander Nakashima} was {KEEP|future-oriented}. He will live with his cousin in {PLACE|Salem, Oregon} and attend {ORG|Chemeketa Ridge College}. {KEEP|Risk level: moderate}.',
  // hand-typed, with typos
  'pt {NAME|jonah} came in late agian, said his gf {NAME|Kestrel Amundsen} kicked him out. stayin w/ friend in {PLACE|Medford OR}. member id {ID|55x9-0}. {KEEP|safety plan started}.',
  'clnt says boss at {ORG|Tillamook Creamery} yelled at her. {NAME|Rosalba} cried most of sesion. {KEEP|phq9 = 18}. ph {PHONE|541 555 0166}. {KEEP|will f/u next wk}.',
  'hx of dv w ex {NAME|Dariusz Kowalczyk}, has PO. she lives off {ADDRESS|812 Hemlock St} now. acct no {ID|4471-22-x}. {KEEP|denies si today}.',
  "Met w {NAME|Ngozi} + mom {NAME|Adaeze Eze}. Mom works nights @ {ORG|Providence Hood River}. {NAME|Ngozi} is in 8th grade at {ORG|Wy'east Middle School}. {KEEP|GAD7 12}. Pt #: {ID|00 4471}.",
  'spoke to {NAME|Ferdinand} by phone, he moved to {PLACE|Olympia, WA} last mo. new # {PHONE|360-555-0111}. {KEEP|sleeping better}, {KEEP|no ETOH x 30 days}.',
  'client {NAME|Marguerite} ({AGE|96 y/o}) lives at {ORG|Sunrise Ridge Assisted Living} in {PLACE|Ashland, Oregon}. dtr {NAME|Colette Beaumont} is POA. {KEEP|MMSE 24}.',
  // other identifier kinds of the list
  'Client texted from {PHONE|971.555.0104}; photo of her car showed plate {VEHICLE-ID|license plate 8KJT552}. {NAME|Philomena Grady} keeps a {KEEP|mood log}. VIN {VEHICLE-ID|1FTFW1ET5DFC10312}.',
  'Wearable serial no. {DEVICE-ID|4410-2291-8832} logged her sleep. {NAME|Seraphina Ostrowski} consented to {BIOMETRIC-ID|voice print data} use. {KEEP|ISI 17}.',
  'Portal invite: {URL|https://portal.example.org/join/7781}. {NAME|Horatio Blackwood} paid with card {PAYMENT-INFO|4000 0566 5566 5556}. Claim ID: {ID|CLM-2025/00431}. {KEEP|Copay $30}.',
  'SSN {SSN|512-44-9032} appears on the old consent. {NAME|Jessamine Okwuosa} was born {DATE-OF-BIRTH|June 4, 1992} in {PLACE|Lagos}. {KEEP|Trauma history}.',
  'Guardian: {NAME|Beatrix Holloway-Adeyemi}. Zip code {ZIP|97211}. {NAME|Holloway-Adeyemi} asked for records under chart {ID|# HA-77.2}. {KEEP|ADHD, combined presentation}.',
  // mixed style
  'Couple session with {NAME|Thorsten} and {NAME|Marisela Quiroga}. {NAME|Marisela} is a nurse at {ORG|St. Aurelius Medical Center}. They live in {PLACE|Vancouver, WA}. {KEEP|Gottman assessment} reviewed. {KEEP|Plan started}.',
  '{NAME|Ambrose Whitlock} reports his father {NAME|Cornelius} was treated at {ORG|Elmwood Veterans Hospital}. {NAME|Whitlock} served in the Navy. {KEEP|PCL-5 of 52}. Record no. {ID|EW/55-219}.',
  'Teen client {NAME|Calliope Stavros}, {KEEP|15 years old}, attends {ORG|Lakeridge High School}. Teacher {NAME|Mr. Oyelowo} reported {KEEP|self-harm} marks. {KEEP|Safety plan started} with parent present.',
  'Follow-up. {NAME|Bogdan Iliescu} was fired from {ORG|Quellmark Industries} and is looking for work in {PLACE|Tucson, AZ}. {KEEP|Started sertraline 25 mg}. Group # {ID|QI 8812}. {KEEP|PHQ-9 of 21}.',
  'Family session: {NAME|Henrietta Obuya}, husband {NAME|Lazarus}, and son {NAME|Tiberius}. {NAME|Tiberius} is a freshman at {ORG|University of Cascadia}. {KEEP|Family conflict}; {KEEP|next session 05/2025}.',
];

/**
 * Clinical wording that no pass may change: what it looks like to a name, place or number rule
 * is exactly what makes it worth keeping.
 */
export const CLINICAL_PHRASES: readonly string[] = [
  'Safety plan started.',
  'Safety plan reviewed with client; plan to continue weekly sessions.',
  'The plan started well.',
  'Treatment plan updated.',
  'Client started sertraline 50 mg daily.',
  'Sertraline 50 mg, increased to 100 mg.',
  'PHQ-9 of 17, GAD-7 of 12.',
  'PCL-5 score 48; AUDIT-C 8.',
  'Symptoms for 6 months; sober for 90 days.',
  'Session 6 of 12.',
  'Session #4 of 12.',
  'CPT 90837, 60 minutes.',
  'Diagnosis F33.1 major depressive disorder, recurrent, moderate.',
  'ICD-10 F41.1 generalized anxiety disorder.',
  'Meets DSM-5 criteria for PTSD.',
  'Mark improvement in sleep.',
  'Will return in two weeks.',
  'Hope is returning.',
  'Grace period for payment.',
  'Chart reviewed with supervisor.',
  'Group therapy on Tuesdays.',
  'Member of a support group.',
  'Client denies SI/HI.',
  'Referred to IOP after discharge.',
  'Continue CBT and DBT skills.',
  'Patient reports low mood.',
  'Client 34 y/o presents with anxiety.',
  'Case conceptualization discussed in supervision.',
  'Insurance denied the claim.',
  'Account for the missed session.',
  'Policy on late cancellations explained.',
  'Certificate program completed.',
  'Plan: weekly CBT, follow up in 2 weeks.',
  'Lithium 300 mg BID; level 0.8 mEq/L.',
  'Attends AA meetings.',
  'Monday and Friday sessions.',
  'Discussed the id, ego and superego.',
  'Number of panic attacks decreased.',
  'Sleep hygiene reviewed. Exposure hierarchy built.',
];
